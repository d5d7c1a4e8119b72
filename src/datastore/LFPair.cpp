/*
 * Implements LFPair equality, hashing, ordering and description, treating an invalid QVariant as
 * an absent object in each.
 */
#include "datastore/LFPair.h"

#include "datastore/LFDictionary.h"

namespace {

QPartialOrdering compareObjects(const QVariant &a, const QVariant &b)
{
    // Only the both-absent case is handled here; QVariant::compare gives Unordered when exactly
    // one side is invalid.
    if (!a.isValid() && !b.isValid())
        return QPartialOrdering::Equivalent;
    return QVariant::compare(a, b);
}

} // namespace

LFPair LFPair::pairWithFirst(const QVariant &first, const QVariant &second)
{
    return LFPair(first, second);
}

LFPair::LFPair(QVariant first, QVariant second) : first_(std::move(first)), second_(std::move(second)) {}

bool LFPair::isEqual(const LFPair &other) const
{
    // Two absent objects are equal; an absent and a present one are not.
    const auto same = [](const QVariant &a, const QVariant &b) {
        return a.isValid() == b.isValid() && (!a.isValid() || LFValuesEqual(a, b));
    };
    return same(first_, other.first_) && same(second_, other.second_);
}

std::size_t LFPair::hash() const
{
    // Summing makes the hash symmetric, so (a, b) and (b, a) hash alike and only isEqual tells
    // them apart.
    return LFValueHash(first_) + LFValueHash(second_);
}

QPartialOrdering LFPair::compare(const LFPair &other) const
{
    const QPartialOrdering byFirst = compareObjects(first_, other.first_);
    // A first that is Less, Greater or Unordered decides; only equivalent firsts fall through to
    // the seconds.
    if (byFirst != QPartialOrdering::Equivalent)
        return byFirst;
    return compareObjects(second_, other.second_);
}

QString LFPair::description() const
{
    return QStringLiteral("<LFPair: %1, first: %2, second: %3>")
        .arg(QString::asprintf("%p", static_cast<const void *>(this)), LFValueDescription(first_),
             LFValueDescription(second_));
}
