#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// Property lists in and out of their binary form (any form in). Types:
// dictionary <-> LFDictionaryRef (mutable containers) or QVariantMap,
// array <-> QVariantList, string <-> QString, integer <-> quint64,
// real <-> double, boolean <-> bool, date <-> QDateTime (UTC), data <-> QByteArray.
class LFPropertyList
{
public:
    enum class Containers { Immutable, Mutable };

    // None when the bytes are not a property list.
    static std::optional<QVariant> propertyListWithData(const QByteArray &data, Containers containers);
    // None when the value holds something a property list cannot.
    static std::optional<QByteArray> binaryDataWithPropertyList(const QVariant &value);
};
