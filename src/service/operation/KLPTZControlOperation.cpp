/*
 * Builds a "ptz.cgi" query from the channel's sort order, the command and up to two arguments, and
 * sends it, holding a turn in a command sequence when one is set. For the preset-list command, the
 * reply is parsed into preset names and stored on the channel. handleReply decides the outcome: an
 * empty reply cancels, and any other command finishes after logging. A reply that does not parse
 * as a preset list also cancels, leaving the stored names as they were.
 */
#include "service/operation/KLPTZControlOperation.h"

#include "service/core/KLLocalized.h"
#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLCommandSequence.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLNVRPTZControlExtensions.h"
#include "service/util/KLURLEscape.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype kHeaderLength = 3;
constexpr qsizetype kTokenLength = 2;

// Fills a localized preset label with its one-based number, so count 0 gives preset 1; both the
// %ld and %ju spellings of the format are replaced.
QString numberedPreset(const char *format, qsizetype count)
{
    QString text = KLLocalized(format);
    return text.replace(QRegularExpression(QStringLiteral("%(ld|ju)")), QString::number(count + 1));
}

} // namespace

KLPTZControlOperation::KLPTZControlOperation(std::shared_ptr<KLNVRServer> server, qint64 channelId, qint64 command,
                                             qint64 argument1, qint64 argument2)
    : KLWatchpostBaseOperation(std::move(server))
    , currentCommand_(command)
{
    // Without a server, or with a channel not in its list, no CGI parameters are set and mChannel
    // stays null, which also makes handleReply skip the preset list.
    const auto owner = mServer();
    mChannel = owner ? owner->channelAt(channelId) : nullptr;
    if (!mChannel)
        return;
    QString query = QStringLiteral("ch=%1&command=%2").arg(channelId).arg(command);
    // Only argument1 given: "&arg=3". Both given: the pair is joined by a space and escaped, so 2
    // and 5 send "2 5" escaped. A negative argument1 drops argument2 as well.
    if (argument1 >= 0 && argument2 < 0)
        query += QStringLiteral("&arg=%1").arg(argument1);
    else if (argument1 >= 0)
        query += QStringLiteral("&arg=") +
                 KLURLEscape::escapeQueryValue(QStringLiteral("%1 %2").arg(argument1).arg(argument2));
    setCgiParams(query);
}

void KLPTZControlOperation::setCommandSequence(std::shared_ptr<KLCommandSequence> sequence, quint64 place)
{
    mSequence = std::move(sequence);
    mPlace = place;
}

void KLPTZControlOperation::start()
{
    KLWatchpostBaseOperation::start();
    if (!mSequence) {
        sendQuery(QStringLiteral("ptz.cgi?"));
        return;
    }
    // The request is synchronous: once it is over the command has reached the
    // server, and the next command of the channel may go.
    const KLCommandSequence::Turn turn(*mSequence, mPlace);
    sendQuery(QStringLiteral("ptz.cgi?"));
}

void KLPTZControlOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

KLReplyOutcome KLPTZControlOperation::handleReply(const QByteArray &body)
{
    if (body.isEmpty())
        return KLReplyOutcome::Cancel;
    const QString reply = QString::fromUtf8(body);
    KLLogDebug(wpServiceHttp(), QStringLiteral("[PTZ] ptz control result:%1").arg(reply));
    if (currentCommand_ != kCommandPresetList || !mChannel)
        return KLReplyOutcome::Finish;

    const std::optional<QStringList> arrayPreset = presetArrayFromReply(reply);
    // Read as a list, a busy page or a list cut short would take the
    // channel's presets away until they are asked for again.
    if (!arrayPreset)
        return KLReplyOutcome::Cancel;
    // Only a list that differs is stored and reported, so an identical reply raises no
    // ChannelInformationChanged.
    if (*arrayPreset != mChannel->mArrayPreset()) {
        mChannel->setPresetArray(*arrayPreset);
        if (KLOperationDelegate *reportTo = delegate())
            reportTo->ChannelInformationChanged(className(), mServer(), mChannel->mSortOrder(),
                                                QStringLiteral("notifyPresetArrayChanged"));
    }
    return KLReplyOutcome::Finish;
}

std::optional<QStringList> KLPTZControlOperation::presetArrayFromReply(const QString &reply)
{
    // The line end is no entry.
    QStringView list(reply);
    while (!list.isEmpty() && list.back().isSpace())
        list.chop(1);
    // The first three characters form a decimal header that is checked but not otherwise used;
    // entries begin right after it.
    if (list.size() < kHeaderLength || !KLReplyText::isDecimal(list.left(kHeaderLength)))
        return std::nullopt;
    QStringList names;
    qsizetype position = kHeaderLength;
    while (position < list.size()) {
        // Every token takes two characters, so one stray character at the end rejects the whole
        // reply.
        if (position + kTokenLength > list.size())
            return std::nullopt;
        const QStringView token = list.mid(position, kTokenLength);
        position += kTokenLength;
        // "xx" or "00" marks an unnamed preset, labelled by its position: the third entry becomes
        // number 3.
        if (token == u"xx" || token == u"00") {
            names.append(numberedPreset("Preset %ld", names.size()));
            continue;
        }
        // "--" gets a fixed name text rather than a numbered label.
        if (token == u"--") {
            names.append(QStringLiteral("ker ker"));
            continue;
        }
        if (!KLReplyText::isDecimal(token))
            return std::nullopt;
        // Otherwise the token is a length, followed by twice that many hex characters: token "03"
        // reads the next six characters as the name.
        const qsizetype nameLength = token.toInt();
        // The length is checked against what is left, so a list cut inside a name is rejected
        // rather than read short.
        if (2 * nameLength > list.size() - position)
            return std::nullopt;
        const QString name = KLNVRPTZControlExtensions::decodedHexString(list.mid(position, 2 * nameLength).toString());
        position += 2 * nameLength;
        // A null decode result falls back to the numbered label for that position.
        names.append(name.isNull() ? numberedPreset("Preset %ju", names.size()) : name);
    }
    return names;
}
