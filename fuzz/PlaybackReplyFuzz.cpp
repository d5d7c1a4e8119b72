// The short text replies of the playback commands ("kplay.cgi"): the code is
// the second line's number clamped to its type, success exactly when it is
// 0 or above, a session id only then
// and only from the third line, without line ends or surrounding blanks,
// and escaped it stays one value of the next command's query.
#include "ReplyFuzzSupport.h"

#include "media/playback/KLPlaybackReply.h"
#include "service/util/KLURLEscape.h"

#include <QUrl>

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    const QByteArray body = fuzz::replyAfter(data, size, 0);
    const KLPlaybackReply reply = KLPlaybackReply::parse(body);
    const QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'));
    FUZZ_CHECK(reply.ok == (lines.size() >= 2 && reply.code >= 0));
    if (lines.size() >= 2)
        FUZZ_CHECK(reply.code == std::clamp<qint64>(fuzz::referenceInteger(lines.at(1)), INT_MIN, INT_MAX));
    if (reply.sessionID.isNull())
        return 0;
    FUZZ_CHECK(reply.ok && lines.size() >= 3);
    FUZZ_CHECK(!reply.sessionID.isEmpty() && reply.sessionID == reply.sessionID.trimmed());
    FUZZ_CHECK(lines.at(2).contains(reply.sessionID));

    const QString escaped = KLURLEscape::escapeQueryValue(reply.sessionID);
    for (const QChar c : escaped)
        FUZZ_CHECK(c.isLetterOrNumber() || QStringLiteral("-._~%").contains(c));
    FUZZ_CHECK(QUrl::fromPercentEncoding(escaped.toLatin1()) == reply.sessionID);
    return 0;
}
