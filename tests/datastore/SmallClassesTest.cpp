/*
 * Unit tests for small datastore helpers. They check LFPair equality, hashing and ordering, MD5
 * hex digests against known values, percent escaping under two encodings, lookup of a registered
 * value transformer by class name, and that a contextual block operation runs only once when
 * started twice from another thread. That run must also see context that was set before it
 * started.
 */
#include "datastore/LFContextualBlockOperation.h"
#include "datastore/LFPair.h"
#include "datastore/LFValueTransformer.h"
#include "datastore/MD5HexString.h"
#include "datastore/URLEscapeOverride.h"

#include <gtest/gtest.h>

#include <thread>

TEST(LFPair, EqualityHashAndOrder)
{
    const QVariant none;
    // Each row is checked both ways round, with isEqual and with ==, so equality must be
    // symmetric.
    const struct {
        LFPair a;
        LFPair b;
        bool equal;
    } equality[] = {
        {{1, none}, {1, none}, true},
        {{none, none}, {none, none}, true},
        {{1, 2}, {1, 2.0}, true},
        {{1, 2}, {1, 3}, false},
        {{1, none}, {none, 1}, false},
        {{1, none}, {1, 0}, false},
        {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 1}, false},
    };
    // The rows cover an int matching a double of the same value, a null differing from zero, and
    // swapped positions differing.
    for (const auto &c : equality) {
        SCOPED_TRACE(c.a.description().toStdString() + " vs " + c.b.description().toStdString());
        EXPECT_EQ(c.a.isEqual(c.b), c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        if (c.equal) {
            // Equal pairs must hash alike; unequal ones are not checked, since collisions are
            // allowed.
            EXPECT_EQ(c.a.hash(), c.b.hash());
        }
    }

    // Ordering goes by the first value, then the second: (2,0) is greater than (1,9) on the first
    // alone, and a null against a non-null first gives Unordered.
    EXPECT_EQ(LFPair(1, 2).compare(LFPair(1, 3)), QPartialOrdering::Less);
    EXPECT_EQ(LFPair(2, 0).compare(LFPair(1, 9)), QPartialOrdering::Greater);
    EXPECT_EQ(LFPair(1, none).compare(LFPair(1, none)), QPartialOrdering::Equivalent);
    EXPECT_EQ(LFPair(1, 2).compare(LFPair(none, 2)), QPartialOrdering::Unordered);

    const LFPair pair = LFPair::pairWithFirst(QStringLiteral("x"), none);
    EXPECT_EQ(pair.secondObject(), pair.second());
    // The address in the middle varies from run to run, so only the prefix and suffix are checked;
    // a null second prints as "(null)".
    EXPECT_TRUE(pair.description().startsWith(QStringLiteral("<LFPair: 0x")));
    EXPECT_TRUE(pair.description().endsWith(QStringLiteral(", first: x, second: (null)>")));
}

TEST(MD5HexString, KnownDigests)
{
    const struct {
        QByteArray input;
        const char *digest;
    } cases[] = {
        {QByteArray(), "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {QByteArray(1, '\0'), "93b885adfe0da089cdf634904fd59f71"},
    };
    // The cases include the empty input and a single zero byte, so zero length and embedded nulls
    // are both covered.
    for (const auto &c : cases)
        EXPECT_EQ(MD5HexString(c.input), QString::fromLatin1(c.digest)) << c.input.toStdString();
}

TEST(URLEscapeOverride, EscapesAmpersandPlusAndWhatMayNotStandInAURL)
{
    // Space, ampersand and plus are escaped, the listed reserved and unreserved marks pass
    // through, and control characters are escaped. Non-ASCII text is escaped byte by byte in the
    // chosen encoding: é becomes two bytes in UTF-8 but one in Latin-1.
    const struct {
        QString input;
        QStringConverter::Encoding encoding;
        QString expected;
    } cases[] = {
        {QStringLiteral("a b&c+d"), QStringConverter::Utf8, QStringLiteral("a%20b%26c%2Bd")},
        {QStringLiteral("AZaz09-_.!~*'();/?:@=$,#"), QStringConverter::Utf8, QStringLiteral("AZaz09-_.!~*'();/?:@=$,#")},
        {QStringLiteral("\"%<>[]\\^`{|}"), QStringConverter::Utf8, QStringLiteral("%22%25%3C%3E%5B%5D%5C%5E%60%7B%7C%7D")},
        {QStringLiteral("\n\t\x7f"), QStringConverter::Utf8, QStringLiteral("%0A%09%7F")},
        {QStringLiteral("caf\u00e9"), QStringConverter::Utf8, QStringLiteral("caf%C3%A9")},
        {QStringLiteral("caf\u00e9"), QStringConverter::Latin1, QStringLiteral("caf%E9")},
        {QString(), QStringConverter::Utf8, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stringByAddingPercentEscapesUsingEncoding(c.input, c.encoding), c.expected) << c.input.toStdString();
}

class UpperCaseTransformer : public LFValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override { return value.toString().toUpper(); }
};

TEST(LFValueTransformer, RegistersOneInstanceUnderItsClassName)
{
    // The lookup key is the class name spelled out as a string, so the test depends on
    // registration using that exact name.
    LFValueTransformer::registerValueTransformer<UpperCaseTransformer>();
    const auto transformer = LFValueTransformer::valueTransformerForName(QStringLiteral("UpperCaseTransformer"));
    ASSERT_NE(transformer, nullptr);
    EXPECT_EQ(transformer->transformedValue(QStringLiteral("cam")).toString(), QStringLiteral("CAM"));
}

TEST(LFContextualBlockOperation, CarriesItsContextToTheThreadThatRunsIt)
{
    QVariant seen;
    int runs = 0;
    LFContextualBlockOperation *self = nullptr;
    // The block reaches contextInfo through self, which is set only after construction because the
    // operation does not exist yet when the lambda is made.
    LFContextualBlockOperation operation([&] {
        ++runs;
        seen = self->contextInfo();
    });
    self = &operation;
    // The context is set on this thread before start, so the block must see it on the runner
    // thread.
    operation.setContextInfo(QStringLiteral("channel 3"));
    std::thread runner([&] {
        operation.start();
        // A second start must not run the block again; runs is expected to be 1.
        operation.start();
    });
    // seen and runs are plain variables, so join must come before they are read.
    runner.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen.toString(), QStringLiteral("channel 3"));
}
