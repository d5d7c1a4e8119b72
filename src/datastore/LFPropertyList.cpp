/*
 * Converts between QVariant trees and libplist nodes. For writing, toNode walks a value
 * recursively into an owned plist_t tree, and plist_to_bin serialises it. For reading,
 * plist_from_memory parses the bytes and fromNode rebuilds a QVariant tree. Both walks fail as a
 * whole: one unsupported or unconvertible element anywhere makes the top-level result empty. Plist
 * memory is held by unique_ptr deleters: plist_free for trees, and free for the strings, keys and
 * iterators the library allocates.
 */
#include "datastore/LFPropertyList.h"

#include "datastore/LFDictionary.h"

#include <plist/plist.h>

#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

struct PlistFree {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct MallocFree {
    void operator()(void *p) const { std::free(p); }
};

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;

// Declared ahead because dictionaryNode and toNode call each other.
PlistPtr toNode(const QVariant &value);

PlistPtr dictionaryNode(const QVariantMap &entries)
{
    PlistPtr dict(plist_new_dict());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        PlistPtr child = toNode(it.value());
        if (!child)
            return nullptr;
        // release hands the child to the dictionary, which then frees it with the parent; on an
        // early return, the partly built dict is freed by its PlistPtr.
        plist_dict_set_item(static_cast<plist_t>(dict.get()), it.key().toUtf8().constData(),
                            static_cast<plist_t>(child.release()));
    }
    return dict;
}

PlistPtr toNode(const QVariant &value)
{
    // LFDictionary values are checked before the type switch and written from a snapshot of their
    // entries.
    if (const LFDictionaryRef dictionary = LFDictionaryFromValue(value))
        return dictionaryNode(dictionary->snapshot());
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return dictionaryNode(value.toMap());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        for (const QVariant &item : value.toList()) {
            PlistPtr child = toNode(item);
            if (!child)
                return nullptr;
            plist_array_append_item(static_cast<plist_t>(array.get()), static_cast<plist_t>(child.release()));
        }
        return array;
    }
    case QMetaType::QString:
        return PlistPtr(plist_new_string(value.toString().toUtf8().constData()));
    case QMetaType::Bool:
        return PlistPtr(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return PlistPtr(plist_new_uint(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistPtr(plist_new_real(value.toDouble()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistPtr(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        // Worked example: a date 1.5 s before the reference gives ms = -1500, sec = floor(-1.5) =
        // -2 and microseconds (-1500 + 2000) * 1000 = 500000, so the fraction is never negative.
        const qint64 ms = date.toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000;
        const qint64 sec = qint64(std::floor(double(ms) / 1000.0));
        // Seconds outside the signed 32-bit range cannot be stored in the node, so the value is
        // rejected.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return nullptr;
        return PlistPtr(plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000)));
    }
    default:
        return nullptr;
    }
}

QVariant fromNode(plist_t node, LFPropertyList::Containers containers)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        // The iterator and each key come from the library's allocator and are released with free,
        // including the key of the final, empty step.
        const std::unique_ptr<void, MallocFree> iteratorOwner(iterator);
        for (;;) {
            char *rawKey = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &child);
            const std::unique_ptr<char, MallocFree> key(rawKey);
            // A null child marks the end of the dictionary.
            if (!child)
                break;
            const QVariant converted = fromNode(child, containers);
            if (!converted.isValid())
                return {};
            entries.insert(QString::fromUtf8(key.get()), converted);
        }
        // Only dictionaries vary with containers; arrays are always QVariantList, and nested
        // dictionaries follow the same choice.
        if (containers == LFPropertyList::Containers::Mutable)
            return LFDictionaryValue(LFDictionary::create(std::move(entries)));
        return entries;
    }
    case PLIST_ARRAY: {
        QVariantList items;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            const QVariant converted = fromNode(plist_array_get_item(node, i), containers);
            if (!converted.isValid())
                return {};
            items.append(converted);
        }
        return items;
    }
    case PLIST_STRING: {
        char *raw = nullptr;
        plist_get_string_val(node, &raw);
        const std::unique_ptr<char, MallocFree> text(raw);
        // A missing string value becomes the empty string, not a failure.
        return QString::fromUtf8(text ? text.get() : "");
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return flag != 0;
    }
    case PLIST_UINT: {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        return QVariant::fromValue<quint64>(number);
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return number;
    }
    case PLIST_DATA: {
        char *raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        const std::unique_ptr<char, MallocFree> bytes(raw);
        return QByteArray(bytes.get(), qsizetype(length));
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Sub-millisecond parts are dropped by the integer division; for sec = 0 and usec =
        // 999999, the time is the reference plus 999 ms.
        const qint64 ms = (qint64(sec) + kReferenceDateUnixSeconds) * 1000 + usec / 1000;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    default:
        return {};
    }
}

} // namespace

std::optional<QVariant> LFPropertyList::propertyListWithData(const QByteArray &data, Containers containers)
{
    // Empty input is refused, as is anything longer than the uint32_t length that
    // plist_from_memory takes.
    if (data.isEmpty() || quint64(data.size()) > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &raw);
    const PlistPtr root(raw);
    if (!root)
        return std::nullopt;
    // An invalid result means some node had an unsupported type or contained such a node.
    QVariant value = fromNode(raw, containers);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

std::optional<QByteArray> LFPropertyList::binaryDataWithPropertyList(const QVariant &value)
{
    const PlistPtr root = toNode(value);
    if (!root)
        return std::nullopt;
    char *raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(root.get()), &raw, &length);
    // The serialised bytes live in a libplist buffer until they are copied into the QByteArray,
    // then they are released with plist_to_bin_free.
    const std::unique_ptr<char, decltype(&plist_to_bin_free)> bytes(raw, &plist_to_bin_free);
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes.get(), qsizetype(length));
}
