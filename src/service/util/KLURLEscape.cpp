/*
 * Percent-encodes the UTF-8 bytes; the output is ASCII, so Latin-1 keeps it.
 */
#include "service/util/KLURLEscape.h"

#include <QByteArray>

QString KLURLEscape::escapeQueryValue(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}
