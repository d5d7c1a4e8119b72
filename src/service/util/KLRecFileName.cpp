/*
 * Cuts the entry at its first space and the tilde after it, then reads two times on the same date:
 * the start from between them and the end from after the tilde, without the four-character ending.
 */
#include "service/util/KLRecFileName.h"

#include "service/util/KLNVRDateExtensions.h"

namespace {

constexpr qsizetype kDateLength = 10;
constexpr qsizetype kEndingLength = 4;

} // namespace

KLRecFileName KLRecFileName::fromEntry(const QString &entry)
{
    KLRecFileName name;
    const qsizetype space = entry.indexOf(QLatin1Char(' '));
    // Fewer than ten characters before the space leave no room for the date, and -1 (no space)
    // fails here too.
    if (space < kDateLength)
        return name;
    const qsizetype tilde = entry.indexOf(QLatin1Char('~'), space);
    if (tilde < 0 || entry.size() - (tilde + 1) < kEndingLength)
        return name;
    const QString date = entry.mid(space - kDateLength, kDateLength) + QLatin1Char(' ');
    const QDateTime start = KLNVRDateExtensions::dateFromRecfileNameString(date + entry.mid(space + 1, tilde - space - 1));
    QDateTime end = KLNVRDateExtensions::dateFromRecfileNameString(
        date + entry.mid(tilde + 1, entry.size() - (tilde + 1) - kEndingLength));
    if (!start.isValid() || !end.isValid())
        return name;
    // Example: start 23-50-00 and end 00-10-00 both fall on the entry's date, so the end moves one
    // day on.
    if (end <= start)
        end = end.addDays(1);
    name.start = start;
    name.end = end;
    return name;
}
