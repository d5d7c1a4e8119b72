/*
 * Implements the locked, shared dictionary and the helpers that treat dictionaries held in
 * QVariants by their contents. Each member takes the dictionary's mutex only for a single access.
 * The key-path and comparison helpers work on copies, or step from one dictionary to the next, so
 * that only one lock is held at a time. Equality, hashing and descriptions recurse through nested
 * dictionaries and lists.
 */
#include "datastore/LFDictionary.h"

#include <QDateTime>
#include <QHash>

LFDictionaryRef LFDictionary::create(QVariantMap contents)
{
    return std::make_shared<LFDictionary>(std::move(contents));
}

LFDictionary::LFDictionary(QVariantMap contents) : contents_(std::move(contents)) {}

QVariant LFDictionary::value(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return contents_.value(key);
}

void LFDictionary::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(mutex_);
    if (value.isValid())
        contents_.insert(key, value);
    else
        contents_.remove(key);
}

void LFDictionary::removeValue(const QString &key)
{
    std::lock_guard lock(mutex_);
    contents_.remove(key);
}

bool LFDictionary::contains(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return contents_.contains(key);
}

qsizetype LFDictionary::count() const
{
    std::lock_guard lock(mutex_);
    return contents_.size();
}

QStringList LFDictionary::keys() const
{
    std::lock_guard lock(mutex_);
    return contents_.keys();
}

QVariant LFDictionary::valueForKeyPath(const QString &keyPath) const
{
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return value(keyPath);
    // Only the first segment is resolved here: "a.b.c" reads "a", which must hold an
    // LFDictionaryRef, and then recurses into it with "b.c" after this dictionary's lock has been
    // released.
    const LFDictionaryRef next = LFDictionaryFromValue(value(keyPath.left(dot)));
    return next ? next->valueForKeyPath(keyPath.mid(dot + 1)) : QVariant();
}

void LFDictionary::setValueForKeyPath(const QString &keyPath, const QVariant &value)
{
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        setValue(keyPath, value);
        return;
    }
    // this->value is needed because the parameter shadows the method. A step that is missing or is
    // not a dictionary drops the write.
    if (const LFDictionaryRef next = LFDictionaryFromValue(this->value(keyPath.left(dot))))
        next->setValueForKeyPath(keyPath.mid(dot + 1), value);
}

QVariantMap LFDictionary::snapshot() const
{
    std::lock_guard lock(mutex_);
    return contents_;
}

LFDictionaryRef LFDictionary::mutableCopy() const
{
    return create(snapshot());
}

QVariant LFDictionaryValue(LFDictionaryRef dictionary)
{
    return QVariant::fromValue(std::move(dictionary));
}

LFDictionaryRef LFDictionaryFromValue(const QVariant &value)
{
    // The exact metatype is required, so a plain QVariantMap or an invalid value yields nullptr
    // rather than a converted copy.
    if (value.metaType() != QMetaType::fromType<LFDictionaryRef>())
        return nullptr;
    return value.value<LFDictionaryRef>();
}

namespace {

// Entries are copied out before comparing so that no two dictionary locks
// are ever held together.
bool mapsEqual(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() || !LFValuesEqual(it.value(), other.value()))
            return false;
    }
    return true;
}

} // namespace

bool LFValuesEqual(const QVariant &a, const QVariant &b)
{
    const LFDictionaryRef da = LFDictionaryFromValue(a);
    const LFDictionaryRef db = LFDictionaryFromValue(b);
    // A dictionary never equals a non-dictionary, not even a QVariantMap with the same entries.
    // Two references to one dictionary skip the comparison.
    if (da || db) {
        if (!da || !db)
            return false;
        return da == db || mapsEqual(da->snapshot(), db->snapshot());
    }
    // Lists compare element by element through this function, so dictionaries inside them compare
    // by contents.
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!LFValuesEqual(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap)
        return mapsEqual(a.toMap(), b.toMap());
    return a == b;
}

bool operator==(const LFDictionary &a, const LFDictionary &b)
{
    return &a == &b || mapsEqual(a.snapshot(), b.snapshot());
}

size_t LFValueHash(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    // Hashing by count keeps equal dictionaries hashing alike without locking nested ones; {a:1}
    // and {b:2} both hash to 1.
    if (const LFDictionaryRef dictionary = LFDictionaryFromValue(value))
        return size_t(dictionary->count());
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Numbers of different types that compare equal must hash alike.
        return qHash(value.toDouble());
    // Lists and maps hash by their size for the same reason, since their elements may be
    // dictionaries.
    case QMetaType::QVariantList:
        return size_t(value.toList().size());
    case QMetaType::QVariantMap:
        return size_t(value.toMap().size());
    default:
        return qHash(value.toString());
    }
}

QString LFValueDescription(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    // A dictionary {a: 1} reads "{a = 1;}", and a list of 1 and 2 reads "(1, 2)".
    if (const LFDictionaryRef dictionary = LFDictionaryFromValue(value)) {
        QStringList entries;
        const QVariantMap contents = dictionary->snapshot();
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            entries << QStringLiteral("%1 = %2;").arg(it.key(), LFValueDescription(it.value()));
        return QStringLiteral("{") + entries.join(QLatin1Char(' ')) + QStringLiteral("}");
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << LFValueDescription(item);
        return QStringLiteral("(") + items.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    // Dates print in UTC with milliseconds; values with no string form fall back to their type
    // name.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}
