/*
 * Decodes reply bytes as UTF-8 in one pass and splits them into lines, rejecting undecodable
 * input.
 */
#include "service/util/KLNVRDataExtensions.h"

#include <QStringDecoder>

std::optional<QStringList> KLNVRDataExtensions::textLines(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text.split(QLatin1Char('\n'));
}
