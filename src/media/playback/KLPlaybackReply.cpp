/*
 * Splits the reply at line feeds, reads the code from the second line and the session id from the
 * third.
 */
#include "media/playback/KLPlaybackReply.h"

#include "service/operation/KLReplyText.h"

#include <QStringList>

#include <algorithm>
#include <climits>

KLPlaybackReply KLPlaybackReply::parse(const QByteArray &body)
{
    KLPlaybackReply reply;
    const QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return reply;
    // The 64-bit value is clamped into int range, so an oversized number becomes INT_MAX instead
    // of wrapping.
    reply.code = int(std::clamp<qint64>(KLReplyText::integerValue(lines.at(1)), INT_MIN, INT_MAX));
    reply.ok = reply.code >= 0;
    if (reply.ok && lines.size() >= 3) {
        // A CR LF reply would otherwise carry the CR into every later URL.
        const QString id = lines.at(2).trimmed();
        if (!id.isEmpty())
            reply.sessionID = id;
    }
    return reply;
}
