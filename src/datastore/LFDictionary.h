#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

class LFDictionary;
using LFDictionaryRef = std::shared_ptr<LFDictionary>;

// A mutable dictionary with reference semantics: dynamic values, the store's
// index and its node entries hand the same dictionary to several owners, and a
// change made through one of them must be seen by all. QVariantMap is
// copy-on-write, so it is wrapped here. Nested dictionaries are held as
// LFDictionaryRef values. Every access takes the dictionary's own lock, so
// one may be shared between threads.
class LFDictionary
{
public:
    static LFDictionaryRef create(QVariantMap contents = {});

    explicit LFDictionary(QVariantMap contents);
    LFDictionary(const LFDictionary &) = delete;
    LFDictionary &operator=(const LFDictionary &) = delete;

    QVariant value(const QString &key) const;
    // An invalid value removes the key, as storing nothing does.
    void setValue(const QString &key, const QVariant &value);
    void removeValue(const QString &key);
    bool contains(const QString &key) const;
    qsizetype count() const;
    QStringList keys() const;

    // Dotted key paths walk nested dictionaries; a missing step reads as
    // nothing and makes a write a no-op.
    QVariant valueForKeyPath(const QString &keyPath) const;
    void setValueForKeyPath(const QString &keyPath, const QVariant &value);

    // A consistent copy of the entries (nested dictionaries stay shared).
    QVariantMap snapshot() const;
    LFDictionaryRef mutableCopy() const;

private:
    mutable std::mutex mutex_;
    QVariantMap contents_;
};

Q_DECLARE_METATYPE(LFDictionaryRef)

// Helpers for values that may hold dictionaries.
QVariant LFDictionaryValue(LFDictionaryRef dictionary);
LFDictionaryRef LFDictionaryFromValue(const QVariant &value);

// Contents equality: dictionaries compare by their entries, recursively.
bool LFValuesEqual(const QVariant &a, const QVariant &b);
bool operator==(const LFDictionary &a, const LFDictionary &b);
// Consistent with LFValuesEqual; a dictionary hashes to its count.
size_t LFValueHash(const QVariant &value);
// A readable form for descriptions and log lines; "(null)" for nothing.
QString LFValueDescription(const QVariant &value);
