/*
 * Tests the PTZ control operation without any network. Queries are built from a channel, a command
 * and two arguments; preset-list replies are parsed into names; and handleReply is fed replies
 * directly, storing names on the channel and reporting changes through a RecordingDelegate.
 * Helpers for hex-to-UTF-8 decoding and query escaping are checked alongside.
 */
#include "service/core/KLLocalized.h"
#include "service/operation/KLPTZControlOperation.h"
#include "service/util/KLNVRPTZControlExtensions.h"
#include "service/util/KLURLEscape.h"

#include "OperationTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using wp::test::makeServer;
using wp::test::RecordingDelegate;

// The name expected for a preset whose own name is missing or cannot be decoded: the localized
// template with "%ld" replaced by the number.
QString preset(qint64 number)
{
    return KLLocalized("Preset %ld").replace(QStringLiteral("%ld"), QString::number(number));
}

TEST(PTZControlQuery, NegativeArgumentsAreLeftOut)
{
    struct Case {
        qint64 channel, command, argument1, argument2;
        const char *query;
    };
    // A -1 argument is left out; two arguments are joined by a space sent as %20; zero is kept; a
    // -1 first argument drops the second as well.
    const Case cases[] = {
        {2, 0, 23, -1, "ch=2&command=0&arg=23"},
        {2, 12, 0, -1, "ch=2&command=12&arg=0"},
        {2, 12, 3, 0, "ch=2&command=12&arg=3%200"},
        {0, 14, 320, 240, "ch=0&command=14&arg=320%20240"},
        {0, 14, 0, 240, "ch=0&command=14&arg=0%20240"},
        {0, 14, -1, 240, "ch=0&command=14"},
        {0, 15, -1, -1, "ch=0&command=15"},
    };
    // Channels 0 to 2, so channels 3 and -1 below are outside the list.
    auto server = makeServer(3);
    for (const Case &c : cases) {
        KLPTZControlOperation operation(server, c.channel, c.command, c.argument1, c.argument2);
        EXPECT_EQ(operation.cgiParams(), QString::fromLatin1(c.query));
        EXPECT_EQ(operation.currentCommand(), c.command);
    }
    // A channel that is not in the list gets no query, so the operation cancels at start.
    EXPECT_TRUE(KLPTZControlOperation(server, 3, 0, 23, -1).cgiParams().isEmpty());
    // A negative channel also gets no query.
    EXPECT_TRUE(KLPTZControlOperation(server, -1, 0, 23, -1).cgiParams().isEmpty());
}

TEST(PTZControlPresets, ReplyToNames)
{
    struct Case {
        const char *name;
        const char *reply;
        std::optional<QStringList> names; // nullopt: no preset list
    };
    // A reply that cannot be read whole yields nullopt rather than a partial list; names that are
    // missing or undecodable fall back to preset().
    const Case cases[] = {
        {"UnnamedPresets", "003xx00", QStringList{preset(1), preset(2)}},
        {"HexNameAndLiteral", "00303414243--xx", QStringList{"ABC", "ker ker", preset(3)}},
        {"Utf8Name", "00103e4bda0", QStringList{QString::fromUtf8("\xe4\xbd\xa0")}},
        {"UndecodableNameIsNumbered", "002014101ff", QStringList{QStringLiteral("A"), preset(2)}},
        {"LineEnd", "001xx\r\n", QStringList{preset(1)}},
        {"NoPresets", "000\n", QStringList{}},
        {"TokenThatIsNoEntry", "003-1ab0141", std::nullopt},
        {"NameRunningPastTheEnd", "002xx05414243", std::nullopt},
        {"TokenCutInHalf", "001xx0", std::nullopt},
        {"HeaderCut", "00", std::nullopt},
        {"HeaderThatIsNoNumber", "OK\n", std::nullopt},
        {"Text", "ERROR\n", std::nullopt},
    };
    for (const Case &c : cases) {
        // Called as a static function on the reply text; no operation or server is needed.
        const auto names = KLPTZControlOperation::presetArrayFromReply(QString::fromUtf8(c.reply));
        EXPECT_EQ(names.has_value(), c.names.has_value()) << c.name;
        // Names are compared only when both sides have a list; a has_value mismatch is already
        // reported above.
        if (names && c.names) {
            EXPECT_EQ(*names, *c.names) << c.name;
        }
    }
}

TEST(PTZControlPresets, OnlyTheListCommandStoresAndAChangeIsReported)
{
    auto server = makeServer(2);
    RecordingDelegate delegate;
    auto list = std::make_shared<KLPTZControlOperation>(server, 1, 15, -1, -1);
    list->setDelegate(&delegate);

    // handleReply is called directly with a reply body, without sending anything.
    ASSERT_EQ(list->handleReply("003xx03414243"), KLReplyOutcome::Finish);
    EXPECT_EQ(server->channelAt(1)->mArrayPreset(), QStringList({preset(1), "ABC"}));
    // The same list again finishes but stores nothing new and makes no second report.
    ASSERT_EQ(list->handleReply("003xx03414243"), KLReplyOutcome::Finish);
    // A cut reply cancels and keeps the stored list.
    EXPECT_EQ(list->handleReply("003xx034142"), KLReplyOutcome::Cancel);
    EXPECT_EQ(server->channelAt(1)->mArrayPreset(), QStringList({preset(1), "ABC"}));
    EXPECT_EQ(delegate.reportTexts(), QStringList({"1:notifyPresetArrayChanged"}));
    // The report names the class of the operation that made it.
    EXPECT_EQ(delegate.channelReports()[0].className, QStringLiteral("KLPTZControlOperation"));

    // Command 12 with argument 2: a reply to any command other than the list is not stored as
    // presets.
    auto move = std::make_shared<KLPTZControlOperation>(server, 1, 12, 2, -1);
    move->setDelegate(&delegate);
    EXPECT_EQ(move->handleReply("003xx"), KLReplyOutcome::Finish);
    EXPECT_EQ(server->channelAt(1)->mArrayPreset().size(), 2);
    // An empty reply cancels.
    EXPECT_EQ(move->handleReply(QByteArray()), KLReplyOutcome::Cancel);
    EXPECT_EQ(delegate.reportTexts().size(), 1);
}

TEST(DecodedHexString, PairsToUtf8)
{
    struct Case {
        const char *hex;
        QString text; // null: none
    };
    // Case of hex digits does not matter; a trailing odd digit is dropped; decoding stops at a
    // zero byte; invalid or cut UTF-8 and empty input give a null string.
    const Case cases[] = {
        {"e4bda0", QString::fromUtf8("\xe4\xbd\xa0")},
        {"E4BDA0", QString::fromUtf8("\xe4\xbd\xa0")},
        {"zz", QStringLiteral("3")},
        {"414", QStringLiteral("A")},
        {"41004243", QStringLiteral("A")},
        {"ff", QString()},
        {"e4bd", QString()},
        {"", QString()},
    };
    for (const Case &c : cases) {
        const QString decoded = KLNVRPTZControlExtensions::decodedHexString(QString::fromLatin1(c.hex));
        // Checked separately because QString compares null and empty strings as equal.
        EXPECT_EQ(decoded.isNull(), c.text.isNull()) << c.hex;
        EXPECT_EQ(decoded, c.text) << c.hex;
    }
}

TEST(URLEscape, OutsideTextCannotChangeTheQuery)
{
    EXPECT_EQ(KLURLEscape::escapeQueryValue(QStringLiteral("320 240")), QStringLiteral("320%20240"));
    // Every character that could end or split a query value is percent-encoded.
    EXPECT_EQ(KLURLEscape::escapeQueryValue(QStringLiteral("a&b+c=d#e/f")), QStringLiteral("a%26b%2Bc%3Dd%23e%2Ff"));
    // Unreserved characters stay as they are; other characters are sent as UTF-8 bytes with
    // uppercase hex.
    EXPECT_EQ(KLURLEscape::escapeQueryValue(QString::fromUtf8("J\xc3\xbcrgen_.-~")), QStringLiteral("J%C3%BCrgen_.-~"));
}

} // namespace
