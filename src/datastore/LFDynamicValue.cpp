/*
 * Holds the backing dictionary of a dynamic value and dispatches named accessors. A value always
 * has a dictionary: a null one, at construction or in setDictionary, is replaced by a fresh empty
 * one. invoke looks the accessor up in the class's list, checks its kind and type code, and then
 * runs its function on the current dictionary.
 */
#include "datastore/LFDynamicValue.h"

#include "datastore/LFClassName.h"

#include <stdexcept>

LFDynamicValue::LFDynamicValue() : dictionary_(LFDictionary::create()) {}

LFDynamicValue::LFDynamicValue(LFDictionaryRef dictionary)
    : dictionary_(dictionary ? std::move(dictionary) : LFDictionary::create())
{
}

LFDynamicValue::~LFDynamicValue() = default;

// A copy of the pointer is returned under the mutex, so the caller keeps the dictionary alive if
// setDictionary swaps it meanwhile.
LFDictionaryRef LFDynamicValue::dictionary() const
{
    std::lock_guard lock(dictionaryMutex_);
    return dictionary_;
}

void LFDynamicValue::setDictionary(LFDictionaryRef dictionary)
{
    std::lock_guard lock(dictionaryMutex_);
    dictionary_ = dictionary ? std::move(dictionary) : LFDictionary::create();
}

const LFDynamicPropertyList &LFDynamicValue::dynamicProperties() const
{
    return dynamicPropertyDictionary();
}

const LFDynamicPropertyList &LFDynamicValue::dynamicPropertyDictionary()
{
    static const LFDynamicPropertyList empty;
    return empty;
}

QVariant LFDynamicValue::invoke(const QString &accessorName, qint32 type, char code,
                                const QVariant &argument) const
{
    const LFDynamicPropertyDescription *description = dynamicProperties().find(accessorName);
    if (!description || description->type != type || !description->imp)
        throw std::invalid_argument("no dynamic accessor " + accessorName.toStdString() + " in "
                                    + LFClassName(typeid(*this)).toStdString());
    const QByteArray &encoded = description->encodedIMPType;
    // A getter's type code is the first character of its encoding and a setter's is the last:
    // "v@:Q" gives 'Q'.
    const char registered = type == LFDynamicPropertyDescription::Getter ? encoded.front() : encoded.back();
    if (registered != code)
        throw std::invalid_argument("dynamic accessor " + accessorName.toStdString()
                                    + " used with the wrong type");
    return description->imp(*dictionary(), description->internalKey, argument);
}

bool LFDynamicValue::isEqual(const LFDynamicValue &other) const
{
    return this == &other || *dictionary() == *other.dictionary();
}

std::size_t LFDynamicValue::hash() const
{
    // The hash is based on the count, so it agrees with isEqual's comparison by contents.
    return std::size_t(dictionary()->count());
}

QString LFDynamicValue::description() const
{
    return QStringLiteral("<%1: %2> %3")
        .arg(LFClassName(typeid(*this)), QString::asprintf("%p", static_cast<const void *>(this)),
             LFValueDescription(LFDictionaryValue(dictionary())));
}
