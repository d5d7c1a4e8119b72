#pragma once

#include "datastore/LFDictionary.h"
#include "datastore/LFDynamicPropertyList.h"

#include <QString>
#include <QVariant>

#include <cstddef>
#include <mutex>
#include <type_traits>

// An object whose properties live in a backing dictionary. Each class
// registers its accessors by name (see LFDynamicClass); get<T>() and set<T>()
// resolve them by name and read or write the registered key path in the
// dictionary. T is quint64, double, bool or QVariant (an object).
class LFDynamicValue
{
public:
    LFDynamicValue();
    explicit LFDynamicValue(LFDictionaryRef dictionary);
    LFDynamicValue(const LFDynamicValue &) = delete;
    LFDynamicValue &operator=(const LFDynamicValue &) = delete;
    virtual ~LFDynamicValue();

    LFDictionaryRef dictionary() const;
    void setDictionary(LFDictionaryRef dictionary);

    // The accessors of this object's class.
    virtual const LFDynamicPropertyList &dynamicProperties() const;
    static const LFDynamicPropertyList &dynamicPropertyDictionary();
    // Subclasses register their accessors here, calling their base first.
    static void populateDynamicPropertyList(LFDynamicPropertyList &) {}

    // Unknown accessor names and type mismatches are programming errors and
    // throw std::invalid_argument.
    template <class T>
    T get(const QString &name) const
    {
        return qvariant_cast<T>(invoke(name, LFDynamicPropertyDescription::Getter, typeCode<T>(), {}));
    }
    template <class T>
    void set(const QString &name, const T &value)
    {
        invoke(LFDynamicPropertyList::setterNameForProperty(name),
               LFDynamicPropertyDescription::Setter, typeCode<T>(), QVariant::fromValue(value));
    }

    // Dynamic values of any classes are equal when their dictionaries are.
    bool isEqual(const LFDynamicValue &other) const;
    bool operator==(const LFDynamicValue &other) const { return isEqual(other); }
    std::size_t hash() const;
    QString description() const;

private:
    template <class T>
    static constexpr char typeCode()
    {
        if constexpr (std::is_same_v<T, quint64>)
            return 'Q';
        else if constexpr (std::is_same_v<T, double>)
            return 'd';
        else if constexpr (std::is_same_v<T, bool>)
            return 'B';
        else {
            static_assert(std::is_same_v<T, QVariant>, "dynamic accessors take quint64, double, bool or QVariant");
            return '@';
        }
    }

    QVariant invoke(const QString &accessorName, qint32 type, char code, const QVariant &argument) const;

    mutable std::mutex dictionaryMutex_;
    LFDictionaryRef dictionary_;
};
