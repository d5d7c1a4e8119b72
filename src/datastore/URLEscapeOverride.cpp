/*
 * Encodes text to bytes in the chosen encoding, then percent-escapes those bytes with Qt.
 */
#include "datastore/URLEscapeOverride.h"

#include <QByteArray>
#include <QStringEncoder>

QString stringByAddingPercentEscapesUsingEncoding(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    // A stateless encoder reports unrepresentable characters as an error, and a
    // default-constructed QString is null.
    if (encoder.hasError())
        return {};
    // toPercentEncoding keeps letters, digits and "-._~" already.
    static const QByteArray kept = QByteArrayLiteral("!*'();/?:@=$,#");
    return QString::fromLatin1(bytes.toPercentEncoding(kept, QByteArrayLiteral("&+")));
}
