#pragma once

#include <QList>
#include <QMap>

#include <mutex>
#include <utility>

// Containers cross the record's boundary as copies with storage of their own:
// a record never shares a container's storage with a caller, so neither side's
// later change or copy-on-write decision touches memory the other reads.
namespace kl_record {
template <typename T>
T ownCopy(const T &value)
{
    return value;
}
template <typename T>
QList<T> ownCopy(const QList<T> &list)
{
    return QList<T>(list.cbegin(), list.cend());
}
template <typename K, typename V>
QMap<K, V> ownCopy(const QMap<K, V> &map)
{
    QMap<K, V> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), ownCopy(it.value()));
    return out;
}
} // namespace kl_record

// Getter/setter pair for a record field guarded by the record's own `mLock`.
// Records are written by operation threads and read by the user interface, so
// every field goes through the lock; getters return copies, and a replaced
// value is released after the lock is given up.
#define KL_GUARDED_PROPERTY(Type, name, setter)                                                    \
public:                                                                                            \
    Type name() const                                                                              \
    {                                                                                              \
        std::lock_guard guard_(mLock);                                                             \
        return kl_record::ownCopy(name##_);                                                        \
    }                                                                                              \
    void setter(const Type &newValue)                                                              \
    {                                                                                              \
        Type value = kl_record::ownCopy(newValue);                                                 \
        {                                                                                          \
            std::lock_guard guard_(mLock);                                                         \
            std::swap(name##_, value);                                                             \
        }                                                                                          \
        /* the old value is released here, outside the lock */                                     \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type name##_

// The getter alone, for a field the record's own methods change.
#define KL_GUARDED_READONLY(Type, name)                                                            \
public:                                                                                            \
    Type name() const                                                                              \
    {                                                                                              \
        std::lock_guard guard_(mLock);                                                             \
        return kl_record::ownCopy(name##_);                                                        \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type name##_
