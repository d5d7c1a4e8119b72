#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class LFDictionary;

// The function behind one dynamic accessor: a getter reads the key path and
// returns the converted value (the argument is unused); a setter converts the
// argument, stores it under the key path and returns nothing.
using LFDynamicIMP = QVariant (*)(LFDictionary &dictionary, const QString &keyPath,
                                  const QVariant &argument);

// Describes one accessor registered for a dynamic value class.
struct LFDynamicPropertyDescription {
    enum : qint32 { Getter = 0, Setter = 1 };

    qint32 type = Getter;
    QString externalKey; // the property name
    QString internalKey; // the key path into the backing dictionary
    LFDynamicIMP imp = nullptr;
    // Return type, then receiver and selector, then the argument type:
    // "Q@:" for an unsigned getter, "v@:Q" for its setter ('d' double,
    // 'B' flag, '@' object). Typed calls are checked against it.
    QByteArray encodedIMPType;
};
