#pragma once

#include "datastore/LFDynamicValue.h"

#include <QList>

#include <memory>
#include <optional>

// Gives a dynamic value class its own accessor list, filled on first use by
// Derived::populateDynamicPropertyList, and the class-level helpers that make
// instances of Derived:
//     class Camera : public LFDynamicClass<Camera> {
//         static void populateDynamicPropertyList(LFDynamicPropertyList &list) {
//             LFDynamicValue::populateDynamicPropertyList(list);
//             list.addObjCTypeGetterSetterNamed("name", "N");
//         }
//     };
template <class Derived, class Base = LFDynamicValue>
class LFDynamicClass : public Base
{
public:
    using Base::Base;

    const LFDynamicPropertyList &dynamicProperties() const override
    {
        return dynamicPropertyDictionary();
    }

    static const LFDynamicPropertyList &dynamicPropertyDictionary()
    {
        static const LFDynamicPropertyList list = [] {
            LFDynamicPropertyList filled;
            Derived::populateDynamicPropertyList(filled);
            return filled;
        }();
        return list;
    }

    // A new Derived whose dictionary is a copy of this one's.
    std::shared_ptr<Derived> copy() const
    {
        return std::make_shared<Derived>(this->dictionary()->mutableCopy());
    }

    // One Derived per element, each taking the element as its dictionary (the
    // dictionaries are shared, not copied). An empty list for nothing; none
    // when the argument is not a list or an element is not an LFDictionaryRef.
    static std::optional<QList<std::shared_ptr<Derived>>>
    mutableDynamicValueArrayFromDictionaryArray(const QVariant &array)
    {
        if (!array.isValid())
            return QList<std::shared_ptr<Derived>>();
        if (array.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        QList<std::shared_ptr<Derived>> values;
        for (const QVariant &element : array.toList()) {
            LFDictionaryRef dictionary = LFDictionaryFromValue(element);
            if (!dictionary)
                return std::nullopt;
            values.append(std::make_shared<Derived>(std::move(dictionary)));
        }
        return values;
    }

    static std::optional<QList<std::shared_ptr<const Derived>>>
    dynamicValueArrayFromDictionaryArray(const QVariant &array)
    {
        const auto values = mutableDynamicValueArrayFromDictionaryArray(array);
        if (!values)
            return std::nullopt;
        return QList<std::shared_ptr<const Derived>>(values->cbegin(), values->cend());
    }
};
