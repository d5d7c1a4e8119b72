/*
 * Asks the server, through "ptz.cgi" command 16, which PTZ functions one channel's camera offers,
 * and keeps the answer in that channel's record. The constructor checks the channel against the
 * server's list and only then builds the query. start sends the query, and requestFinished passes
 * the body to handleReply, whose outcome ends the operation. The reply's first line is a decimal
 * bit field that capbilityFromBits turns into flags. The channel is updated and the delegate told
 * only when those flags differ from the stored ones.
 */
#include "service/operation/KLGetPTZCapabilitiesOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"

KLGetPTZCapabilitiesOperation::KLGetPTZCapabilitiesOperation(std::shared_ptr<KLNVRServer> server, qint64 channelId)
    : KLWatchpostBaseOperation(std::move(server))
{
    const auto owner = mServer();
    // A negative id, or one at or past channelCount, leaves mChannelId_ at -1 and sets no
    // parameters.
    if (owner && channelId >= 0 && channelId < owner->channelCount()) {
        mChannelId_ = channelId;
        setCgiParams(QStringLiteral("ch=%1&command=16").arg(qint32(channelId)));
    }
}

void KLGetPTZCapabilitiesOperation::start()
{
    KLWatchpostBaseOperation::start();
    sendQuery(QStringLiteral("ptz.cgi?"));
}

void KLGetPTZCapabilitiesOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

KLReplyOutcome KLGetPTZCapabilitiesOperation::handleReply(const QByteArray &body)
{
    if (body.isEmpty())
        return KLReplyOutcome::Cancel;
    const auto server = mServer();
    const auto channel = server->channelAt(mChannelId_);
    const auto capability = channel ? channel->mCapability() : nullptr;
    // A channel whose capability record has no PTZ cancels before the reply is read.
    if (!capability || !capability->ptz())
        return KLReplyOutcome::Cancel;

    const QString firstLine = QString::fromUtf8(body).section(QLatin1Char('\n'), 0, 0).trimmed();
    // The bit field alone: read as a number, a busy page or a text would be a
    // camera without PTZ functions, and that is not asked again.
    if (!KLReplyText::isDecimal(firstLine))
        return KLReplyOutcome::Cancel;
    const PTZCapbility flags = capbilityFromBits(KLReplyText::integerValue(firstLine));
    // Equal flags leave the record alone and send no notice.
    if (!isEqualToPTZCapbility(flags, channel->mPTZCapbility())) {
        channel->setMPTZCapbility(flags);
        if (KLOperationDelegate *reportTo = delegate())
            reportTo->ChannelInformationChanged(className(), server, mChannelId_,
                                                QStringLiteral("notifyPTZCapbilitiesChanged"));
    }
    return KLReplyOutcome::Finish;
}

PTZCapbility KLGetPTZCapabilitiesOperation::capbilityFromBits(qint64 bits)
{
    // Bit n of the reply gives one flag: bits = 5 (binary 101) yields pan and zoom but no tilt.
    // setPose and continuousMove are true whatever bits 6 and 8 hold.
    const auto bit = [bits](int n) { return ((bits >> n) & 1) != 0; };
    PTZCapbility flags;
    flags.pan = bit(0);
    flags.tilt = bit(1);
    flags.zoom = bit(2);
    flags.focus = bit(3);
    flags.preset = bit(4);
    flags.home = bit(5);
    flags.setPose = true;
    flags.tracking = bit(7);
    flags.continuousMove = true;
    flags.continuousMoveX = bit(9);
    return flags;
}

bool KLGetPTZCapabilitiesOperation::isEqualToPTZCapbility(const PTZCapbility &first, const PTZCapbility &second)
{
    return first == second;
}
