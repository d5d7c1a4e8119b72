/*
 * Registers typed accessors for dynamic value classes: each add call stores a getter, and the
 * getter-setter forms also a setter, as descriptions keyed by accessor name. The stored functions
 * convert through one kind (unsigned, double, bool or object), so a value comes back in that kind.
 * A missing key reads as 0, 0.0, false or an invalid QVariant.
 */
#include "datastore/LFDynamicPropertyList.h"

#include "datastore/LFDictionary.h"

namespace {

// Fractions are cut off (QVariant would round them) and negative values read
// as zero.
quint64 unsignedValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // The negated test also sends NaN to zero. Values at or above the largest quint64
        // saturate, because converting them directly would be undefined. For example, -3.7 gives 0
        // and 2.9 gives 2.
        if (!(number > 0))
            return 0;
        return number >= 18446744073709551615.0 ? ~quint64(0) : quint64(number);
    }
    // Other types go through QVariant's own conversion, which yields 0 when it fails.
    return value.toULongLong();
}

QVariant unsignedGetter(LFDictionary &d, const QString &keyPath, const QVariant &)
{
    return QVariant::fromValue<quint64>(unsignedValue(d.valueForKeyPath(keyPath)));
}

QVariant unsignedSetter(LFDictionary &d, const QString &keyPath, const QVariant &value)
{
    // The value is converted before it is stored, so the dictionary holds a quint64 whatever type
    // was passed.
    d.setValueForKeyPath(keyPath, QVariant::fromValue<quint64>(unsignedValue(value)));
    return {};
}

QVariant doubleGetter(LFDictionary &d, const QString &keyPath, const QVariant &)
{
    return d.valueForKeyPath(keyPath).toDouble();
}

QVariant doubleSetter(LFDictionary &d, const QString &keyPath, const QVariant &value)
{
    d.setValueForKeyPath(keyPath, value.toDouble());
    return {};
}

QVariant boolGetter(LFDictionary &d, const QString &keyPath, const QVariant &)
{
    return d.valueForKeyPath(keyPath).toBool();
}

QVariant boolSetter(LFDictionary &d, const QString &keyPath, const QVariant &value)
{
    d.setValueForKeyPath(keyPath, value.toBool());
    return {};
}

QVariant objectGetter(LFDictionary &d, const QString &keyPath, const QVariant &)
{
    return d.valueForKeyPath(keyPath);
}

QVariant objectSetter(LFDictionary &d, const QString &keyPath, const QVariant &value)
{
    d.setValueForKeyPath(keyPath, value);
    return {};
}

} // namespace

QString LFDynamicPropertyList::setterNameForProperty(const QString &name)
{
    // Only the first character is raised: "dataLength" becomes "setDataLength".
    return QStringLiteral("set") + name.left(1).toUpper() + name.mid(1);
}

const LFDynamicPropertyDescription *LFDynamicPropertyList::find(const QString &accessorName) const
{
    const auto it = descriptions_.constFind(accessorName);
    return it == descriptions_.cend() ? nullptr : &it.value();
}

void LFDynamicPropertyList::add(char typeCode, LFDynamicIMP getter, LFDynamicIMP setter,
                                const QString &name, const QString &keyPath)
{
    // The encoding puts the type code first for a getter and last for a setter, which is where
    // LFDynamicValue::invoke looks for it; 'Q' gives "Q@:" and "v@:Q". Inserting under an existing
    // name replaces the earlier description.
    descriptions_.insert(name, {LFDynamicPropertyDescription::Getter, name, keyPath, getter,
                                QByteArray(1, typeCode) + "@:"});
    if (!setter)
        return;
    // The setter is keyed by its own name but keeps the property name as externalKey and shares
    // the getter's key path.
    const QString setterName = setterNameForProperty(name);
    descriptions_.insert(setterName, {LFDynamicPropertyDescription::Setter, name, keyPath, setter,
                                      QByteArray("v@:") + typeCode});
}

void LFDynamicPropertyList::addNSUIntegerTypeGetterNamed(const QString &name, const QString &keyPath)
{
    add('Q', unsignedGetter, nullptr, name, keyPath);
}

void LFDynamicPropertyList::addDoubleTypeGetterNamed(const QString &name, const QString &keyPath)
{
    add('d', doubleGetter, nullptr, name, keyPath);
}

void LFDynamicPropertyList::addBOOLTypeGetterNamed(const QString &name, const QString &keyPath)
{
    add('B', boolGetter, nullptr, name, keyPath);
}

void LFDynamicPropertyList::addObjCTypeGetterNamed(const QString &name, const QString &keyPath)
{
    add('@', objectGetter, nullptr, name, keyPath);
}

void LFDynamicPropertyList::addNSUIntegerTypeGetterSetterNamed(const QString &name,
                                                               const QString &keyPath)
{
    if (!name.isEmpty())
        add('Q', unsignedGetter, unsignedSetter, name, keyPath);
}

void LFDynamicPropertyList::addDoubleTypeGetterSetterNamed(const QString &name, const QString &keyPath)
{
    if (!name.isEmpty())
        add('d', doubleGetter, doubleSetter, name, keyPath);
}

void LFDynamicPropertyList::addBOOLTypeGetterSetterNamed(const QString &name, const QString &keyPath)
{
    if (!name.isEmpty())
        add('B', boolGetter, boolSetter, name, keyPath);
}

void LFDynamicPropertyList::addObjCTypeGetterSetterNamed(const QString &name, const QString &keyPath)
{
    if (!name.isEmpty())
        add('@', objectGetter, objectSetter, name, keyPath);
}
