/*
 * Makes text fit for one path component: separators and control characters become "_", and empty
 * text becomes "_".
 */
#include "media/snapshot/SafeFileName.h"

namespace wp::media {

QString safeFileNamePart(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const bool unfit = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
        safe.append(unfit ? QLatin1Char('_') : c);
    }
    // Repeats because a replacement can leave "..". For example, "..." becomes "_.." and then
    // "__.".
    while (safe.contains(QLatin1String("..")))
        safe.replace(QLatin1String(".."), QLatin1String("_."));
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

} // namespace wp::media
