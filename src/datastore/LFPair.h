#pragma once

#include <QPartialOrdering>
#include <QString>
#include <QVariant>

#include <cstddef>

// An ordered pair of objects; either may be absent (an invalid QVariant).
class LFPair
{
public:
    static LFPair pairWithFirst(const QVariant &first, const QVariant &second);
    LFPair(QVariant first, QVariant second);

    const QVariant &first() const { return first_; }
    const QVariant &second() const { return second_; }
    const QVariant &secondObject() const { return second_; }

    bool isEqual(const LFPair &other) const;
    bool operator==(const LFPair &other) const { return isEqual(other); }
    std::size_t hash() const;
    // By the firsts, then by the seconds. Two absent objects are equivalent;
    // an absent and a present one are unordered.
    QPartialOrdering compare(const LFPair &other) const;
    QString description() const;

private:
    QVariant first_;
    QVariant second_;
};
