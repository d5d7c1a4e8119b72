/*
 * Checks the small helpers that the reply parsers and request builders share. These are URL and
 * Base64 encoding, leading-integer reading with clamping, the element reader's refusal of a
 * document type, UTF-8 line splitting, NVR error descriptions, and date parsing and formatting.
 * Each date test runs three times under a different TZ value set by the fixture, because only some
 * of the date functions depend on the local zone. Each fixture run sets TZ and calls tzset before
 * the test and restores both afterwards, so later tests see the process's own zone.
 */
#include "service/operation/KLReplyText.h"
#include "service/util/KLNVRDataExtensions.h"
#include "service/util/KLNVRDateExtensions.h"
#include "service/util/KLNVRErrorExtensions.h"
#include "service/util/KLXmlElementReader.h"
#include "service/util/NSStringUtil.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

// Spaces become '+', reserved characters become %XX, unreserved characters pass through unchanged,
// and output stops at an embedded NUL character.
TEST(NSStringUtilTest, UrlEncode)
{
    const struct {
        QString in;
        const char *out;
    } cases[] = {
        {QStringLiteral("a b&c+d"), "a+b%26c%2Bd"},
        {QString::fromUtf8("\xC3\xA9"), "%C3%A9"},
        {QStringLiteral("AZaz09-._~"), "AZaz09-._~"},
        {QStringLiteral("YWI=/x?"), "YWI%3D%2Fx%3F"},
        {QStringLiteral(""), ""},
        {QString(), ""},
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), "ab"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringUtil::urlEncode(c.in), QString::fromLatin1(c.out)) << c.out;
}

TEST(NSStringUtilTest, Base64)
{
    const struct {
        QString in;
        const char *out;
    } cases[] = {
        {QStringLiteral("abc"), "YWJj"},
        {QStringLiteral("ab"), "YWI="},
        {QStringLiteral("a"), "YQ=="},
        {QStringLiteral(""), ""},
        {QString::fromUtf8("\xC3\xA9"), "w6k="},
        {QStringLiteral("admin-pass"), "YWRtaW4tcGFzcw=="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringUtil::toBase64String(c.in), QString::fromLatin1(c.out)) << c.out;

    const char bytes[] = {'\xff', '\x00', '\xfe'};
    // The byte form encodes raw bytes; a zero length or a null pointer gives an empty string
    // rather than an error.
    EXPECT_EQ(NSStringUtil::base64StringFromData(bytes, 3), QStringLiteral("/wD+"));
    EXPECT_EQ(NSStringUtil::base64StringFromData(bytes, 0), QStringLiteral(""));
    EXPECT_EQ(NSStringUtil::base64StringFromData(nullptr, 4), QStringLiteral(""));
}

// Leading whitespace and a sign are accepted, and the value is read until the first non-digit.
// Text that starts with anything else gives 0. Values past the qint64 range clamp to its max or
// min, however many digits they have, and leading zeros do not count toward overflow.
TEST(KLReplyTextTest, IntegerValueIsTheLeadingNumberClampedToItsType)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        const char *text;
        qint64 value;
    } cases[] = {
        {" \t42 more", 42},
        {"-7", -7},
        {"+5", 5},
        {"x1", 0},
        {"", 0},
        {"9223372036854775807", max},
        {"9223372036854775808", max},
        {"-9223372036854775808", min},
        {"-9223372036854775809", min},
        {"18446744073709551616", max}, // 2^64
        {"99999999999999999999999999999999999999", max},
        {"-00000000000000000000000000000000000012", -12},
        {"-99999999999999999999999999999999999999", min},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KLReplyText::integerValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(KLXmlElementReaderTest, ADocumentTypeEndsTheReadingBeforeAnyEntityIsExpanded)
{
    QStringList texts;
    const auto collect = [&](const KLXmlElementReader::Element &element) { texts << element.text; };
    const QString bomb = QStringLiteral("<!DOCTYPE r [<!ENTITY a \"%1\">]><r><m>&a;&a;&a;</m></r>")
                             .arg(QString(4000, QLatin1Char('A')));
    // Any document type makes read return false before any element reaches the callback, so a
    // declared entity is never expanded.
    EXPECT_FALSE(KLXmlElementReader::read(bomb, collect));
    EXPECT_TRUE(texts.isEmpty());

    EXPECT_TRUE(KLXmlElementReader::read(QStringLiteral("<r><m>x &amp; &#121;</m></r>"), collect));
    // The predefined entity and the numeric character reference are expanded. The inner element is
    // reported before the root, whose own text is empty.
    EXPECT_EQ(texts, QStringList({"x & y", ""}));
}

// Splits only on '\n', so a '\r' stays on its line. A trailing newline yields a final empty line,
// and empty input yields one empty line.
TEST(KLNVRDataExtensionsTest, TextLines)
{
    const struct {
        QByteArray in;
        QStringList out;
    } cases[] = {
        {QByteArray("a\r\nb"), {QStringLiteral("a\r"), QStringLiteral("b")}},
        {QByteArray("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("")}},
        {QByteArray("\n\n"), {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}},
        {QByteArray(""), {QStringLiteral("")}},
        {QByteArray("caf\xC3\xA9"), {QString::fromUtf8("caf\xC3\xA9")}},
    };
    for (const auto &c : cases) {
        const auto lines = KLNVRDataExtensions::textLines(c.in);
        ASSERT_TRUE(lines.has_value()) << c.in.constData();
        EXPECT_EQ(*lines, c.out) << c.in.constData();
    }
    // Invalid UTF-8 anywhere gives no lines at all rather than a partial list.
    EXPECT_FALSE(KLNVRDataExtensions::textLines(QByteArray("ok\n\xC3(")).has_value());
    EXPECT_FALSE(KLNVRDataExtensions::textLines(QByteArray("\xFF")).has_value());
}

// The domain and code are always copied; only -1 and 256 get a description, which has the code
// appended, and other codes leave it empty.
TEST(KLNVRErrorExtensionsTest, DescriptionsOfTheKnownCodesOnly)
{
    const struct {
        int code;
        const char *description; // nullptr: none
    } cases[] = {
        {-1, "Unknown error (error code -1)"},
        {256, "Invalid channel ID (error code 256)"},
        {257, nullptr},
        {259, nullptr},
        {0, nullptr},
    };
    for (const auto &c : cases) {
        const KLError error = KLNVRErrorExtensions::errorWithNVRErrorCode(c.code);
        EXPECT_EQ(error.domain, KLNVRErrorDomain);
        EXPECT_EQ(error.code, c.code);
        if (c.description) {
            EXPECT_EQ(error.description, QString::fromLatin1(c.description));
        } else {
            EXPECT_TRUE(error.description.isEmpty()) << c.code;
        }
    }
}

// Runs the date cases once in UTC and once in a zone far from it: the event
// and playback texts follow the local zone, the recording-file names do not.
class KLNVRDateExtensionsTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // The old value and whether it was set are both saved, so TearDown can tell an unset TZ
        // from an empty one and restore the right state.
        mSavedTz = qgetenv("TZ");
        mHadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", GetParam());
        // tzset makes the C library reread TZ; without it the local zone would stay as it was at
        // start-up.
        tzset();
    }
    void TearDown() override
    {
        if (mHadTz)
            qputenv("TZ", mSavedTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Uses the current date, so it only tells whether the zone differs from UTC, not the offset
    // for the tested date.
    static qint64 localOffset() { return QDateTime::currentDateTime().offsetFromUtc(); }

private:
    QByteArray mSavedTz;
    bool mHadTz = false;
};

TEST_P(KLNVRDateExtensionsTest, RecfileNameIsReadInGmtWhateverTheLocalZone)
{
    // The dashed-time form is read as GMT, giving the same second count in every zone.
    const QDateTime date = KLNVRDateExtensions::dateFromRecfileNameString(QStringLiteral("2015-03-01 13-05-09"));
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date.toSecsSinceEpoch(), 1425215109);

    // Parsing is strict: colons, unpadded fields, trailing space, an impossible date, hour 24 and
    // empty text all give an invalid date.
    for (const char *bad : {"2015-03-01 13:05:09", "2015-03-01 13-05-9", "2015-3-01 13-05-09",
                            "2015-03-01 13-05-09 ", "2015-02-30 13-05-09", "2015-03-01 24-00-00", ""})
        EXPECT_FALSE(KLNVRDateExtensions::dateFromRecfileNameString(QString::fromLatin1(bad)).isValid()) << bad;
}

TEST_P(KLNVRDateExtensionsTest, EventAndPlaybackTextsFollowTheLocalZone)
{
    // The colon form is read as local time, so the instant moves by the zone offset.
    const QDateTime event = KLNVRDateExtensions::dateFromEventTimestamp(QStringLiteral("2015-03-01 13:05:09"));
    ASSERT_TRUE(event.isValid());
    EXPECT_EQ(event.toSecsSinceEpoch(), 1425215109 - event.offsetFromUtc());
    // Formatting uses local time, so a parsed event round-trips to the same digits.
    EXPECT_EQ(KLNVRDateExtensions::playbackControlTimeString(event), QStringLiteral("20150301130509"));

    const QDateTime instant = QDateTime::fromSecsSinceEpoch(1425215109, QTimeZone::utc());
    const QDateTime local = QDateTime(QDate(2015, 3, 1), QTime(13, 5, 9), QTimeZone::utc()).toLocalTime();
    EXPECT_EQ(KLNVRDateExtensions::playbackControlTimeString(instant), local.toString(QStringLiteral("yyyyMMddHHmmss")));
    // In UTC the local and GMT digits coincide, so the inequality is only checked in a zone offset
    // from UTC.
    if (localOffset() != 0) {
        EXPECT_NE(KLNVRDateExtensions::playbackControlTimeString(instant), QStringLiteral("20150301130509"));
    }

    for (const char *bad : {"2015-03-01 13-05-09", "2015-03-01T13:05:09", "2015-03-01", "x"})
        EXPECT_FALSE(KLNVRDateExtensions::dateFromEventTimestamp(QString::fromLatin1(bad)).isValid()) << bad;
    // An invalid date formats to a null string, not an empty one.
    EXPECT_TRUE(KLNVRDateExtensions::playbackControlTimeString(QDateTime()).isNull());
}

TEST_P(KLNVRDateExtensionsTest, DatesFromCalendarFields)
{
    // getDateOfYear reads its fields as GMT.
    const QDateTime gmt = KLNVRDateExtensions::getDateOfYear(2015, 3, 1, 13, 5, 9);
    EXPECT_EQ(gmt.toSecsSinceEpoch(), 1425215109);

    const QDateTime local = KLNVRDateExtensions::getDateWithoutTimeZoneOfYear(2015, 3, 1, 0, 0, 0);
    EXPECT_EQ(local.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2015-03-01 00:00:00"));
    // getDateWithoutTimeZoneOfYear reads its fields as local midnight, so the instant is
    // 1425168000, midnight UTC, minus the local offset.
    EXPECT_EQ(local.toSecsSinceEpoch(), 1425168000 - local.offsetFromUtc());

    EXPECT_FALSE(KLNVRDateExtensions::getDateOfYear(2015, 2, 30, 0, 0, 0).isValid());
    // A seconds value of 2^32 gives an invalid date rather than wrapping or rolling over into
    // later days.
    EXPECT_FALSE(KLNVRDateExtensions::getDateOfYear(2015, 1, 1, 0, 0, 0x100000000LL).isValid());
}

// UTC plus one zone east and one zone west of it.
INSTANTIATE_TEST_SUITE_P(Zones, KLNVRDateExtensionsTest, ::testing::Values("UTC", "Asia/Taipei", "America/New_York"));

} // namespace
