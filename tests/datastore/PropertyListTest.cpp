/*
 * Tests that LFPropertyList writes a nested map of mixed value types to binary form and reads it
 * back equal, and that it refuses input that is not a property list. The round-trip test encodes
 * once and decodes the same bytes twice, first with Immutable and then with Mutable containers, so
 * both readings are checked against one encoding.
 */
#include "datastore/LFDictionary.h"
#include "datastore/LFPropertyList.h"

#include <QDateTime>

#include <gtest/gtest.h>

TEST(LFPropertyList, BinaryRoundTripKeepsEveryType)
{
    const QDateTime date = QDateTime(QDate(2014, 4, 21), QTime(10, 30, 15, 250), Qt::UTC);
    // The inner map makes the reader recurse into a nested dictionary and keep a date with
    // milliseconds and an unsigned 64-bit count.
    const QVariantMap inner{{QStringLiteral("D"), date}, {QStringLiteral("L"), QVariant::fromValue<quint64>(60)}};
    const QVariantMap value{
        {QStringLiteral("V"), QStringLiteral("1.0")},
        {QStringLiteral("N"), inner},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("bytes"), QByteArray("\0\1\2", 3)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("\u00e9t\u00e9"), QVariant::fromValue<quint64>(1)}},
        {QStringLiteral("big"), QVariant::fromValue<quint64>(1ull << 40)},
    };
    const auto bytes = LFPropertyList::binaryDataWithPropertyList(value);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("bplist00"));

    const auto plain = LFPropertyList::propertyListWithData(*bytes, LFPropertyList::Containers::Immutable);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(LFValuesEqual(*plain, value));
    // Beyond whole-tree equality, the nested date must come back exactly, milliseconds included,
    // after two levels of lookup.
    EXPECT_EQ(plain->toMap().value(QStringLiteral("N")).toMap().value(QStringLiteral("D")).toDateTime(), date);

    // With mutable containers every dictionary is a shared one, nested ones too.
    const auto shared = LFPropertyList::propertyListWithData(*bytes, LFPropertyList::Containers::Mutable);
    ASSERT_TRUE(shared);
    const LFDictionaryRef top = LFDictionaryFromValue(*shared);
    ASSERT_TRUE(top);
    ASSERT_TRUE(LFDictionaryFromValue(top->value(QStringLiteral("N"))));
    // The key path "N.L" only resolves if the nested dictionary was also turned into a shared
    // dictionary.
    EXPECT_EQ(top->valueForKeyPath(QStringLiteral("N.L")).toULongLong(), 60u);
}

TEST(LFPropertyList, RefusesWhatIsNotAPropertyList)
{
    // Three kinds of bad input: empty bytes, the right header followed by junk, and bytes with no
    // header at all.
    for (const QByteArray &junk : {QByteArray(), QByteArray("bplist00garbage"), QByteArray("\x00\x01\x02", 3)})
        EXPECT_FALSE(LFPropertyList::propertyListWithData(junk, LFPropertyList::Containers::Mutable));
    EXPECT_FALSE(LFPropertyList::binaryDataWithPropertyList(QVariant()));
    // An invalid value is refused even when nested as a map value, so writing fails rather than
    // dropping the key.
    EXPECT_FALSE(LFPropertyList::binaryDataWithPropertyList(QVariantMap{{QStringLiteral("k"), QVariant()}}));
}
