/*
 * Reads which channels the user may play back from "get_pb_auth.cgi" and stores that permission in
 * each channel record. handleReply takes the first reply line holding a '0' or '1' as a string
 * with one character per channel, in list order. It reports each channel whose permission changed.
 */
#include "service/operation/KLGetPlaybackAuthOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

void KLGetPlaybackAuthOperation::start()
{
    KLWatchpostBaseOperation::start();
    sendQuery(QStringLiteral("get_pb_auth.cgi?"));
}

void KLGetPlaybackAuthOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

KLReplyOutcome KLGetPlaybackAuthOperation::handleReply(const QByteArray &body)
{
    if (body.isEmpty())
        return KLReplyOutcome::Cancel;
    QString permissions;
    bool found = false;
    for (const QString &line : KLReplyText::lines(QString::fromUtf8(body))) {
        // Earlier lines with neither digit are skipped.
        if (line.contains(QLatin1Char('0')) || line.contains(QLatin1Char('1'))) {
            permissions = line;
            found = true;
            break;
        }
    }
    // A reply with no such line changes nothing and still finishes.
    if (!found)
        return KLReplyOutcome::Finish;

    const auto server = mServer();
    const auto channels = server->mArrayChannels();
    // A string whose length differs from the channel list's cancels without touching any channel.
    if (permissions.size() != channels.size())
        return KLReplyOutcome::Cancel;

    KLOperationDelegate *const reportTo = delegate();
    for (qsizetype j = 0; j < permissions.size(); ++j) {
        const bool granted = KLReplyText::truthValue(permissions[j]);
        if (granted == channels[j]->mPlaybackAuthorization())
            continue;
        channels[j]->setMPlaybackAuthorization(granted);
        if (reportTo)
            reportTo->ChannelInformationChanged(className(), server, j,
                                                QStringLiteral("notifyPlaybackPermissionChanged"));
    }
    return KLReplyOutcome::Finish;
}
