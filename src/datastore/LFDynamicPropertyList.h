#pragma once

#include "datastore/LFDynamicPropertyDescription.h"

#include <QHash>
#include <QString>

// The accessors of one dynamic value class by accessor name ("dataLength",
// "setDataLength"). A class fills its list once, on first use.
class LFDynamicPropertyList
{
public:
    void addNSUIntegerTypeGetterNamed(const QString &name, const QString &keyPath);
    void addDoubleTypeGetterNamed(const QString &name, const QString &keyPath);
    void addBOOLTypeGetterNamed(const QString &name, const QString &keyPath);
    void addObjCTypeGetterNamed(const QString &name, const QString &keyPath);

    // Register the getter and the setter "set<Name>"; an empty name registers nothing.
    void addNSUIntegerTypeGetterSetterNamed(const QString &name, const QString &keyPath);
    void addDoubleTypeGetterSetterNamed(const QString &name, const QString &keyPath);
    void addBOOLTypeGetterSetterNamed(const QString &name, const QString &keyPath);
    void addObjCTypeGetterSetterNamed(const QString &name, const QString &keyPath);

    const LFDynamicPropertyDescription *find(const QString &accessorName) const;
    qsizetype size() const { return descriptions_.size(); }

    static QString setterNameForProperty(const QString &name);

private:
    void add(char typeCode, LFDynamicIMP getter, LFDynamicIMP setter, const QString &name,
             const QString &keyPath);

    QHash<QString, LFDynamicPropertyDescription> descriptions_;
};
