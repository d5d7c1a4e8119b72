/*
 * Builds one "param.cgi" query in the constructor and sends it at start: a User.Authentication
 * list for the server's user name, or a Channel.Connection delete for one slot. handleReply
 * cancels on an empty body or a nonzero return code. Otherwise, a permission reply updates four
 * flags on each channel from strings with one character per channel, and a removal resets the
 * slot. The changed channels are then reported one by one, and a permission reply also reports the
 * server.
 */
#include "service/operation/KLParamOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLXmlElementReader.h"
#include "service/util/KLURLEscape.h"

#include <QUrl>

#include <array>

namespace {

const QString kParamOperationName = QStringLiteral("KLParamOperation");

} // namespace

KLParamOperation::KLParamOperation(std::shared_ptr<KLNVRServer> server, qint64 channelID, qint64 action,
                                   qint64 group)
    : KLWatchpostBaseOperation(std::move(server))
    , chIndex_(channelID)
    , actionType_(action)
    , groupType_(group)
{
    const std::shared_ptr<KLNVRServer> target = mServer();
    if (!target)
        return;
    if (group == kGroupUserAuthentication) {
        // The user name is the user's own input: encoded, it cannot add or cut query fields.
        setCgiParams(QStringLiteral("action=list&group=User.Authentication&username=") +
                     KLURLEscape::escapeQueryValue(target->mUserName()));
    } else if (group == kGroupChannelConnection && action == kActionDelete) {
        // channelID goes into the query as given; its range is checked only when the reply is
        // applied.
        setCgiParams(QStringLiteral("action=delete&group=Channel.Connection&channel_id=%1").arg(channelID));
    }
}

void KLParamOperation::start()
{
    KLWatchpostBaseOperation::start();
    sendQuery(QStringLiteral("param.cgi?"));
}

void KLParamOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

bool KLParamOperation::isRemoval() const
{
    // A channel id of -1 is never a removal, so such a reply reports nothing and still finishes.
    return groupType_ == kGroupChannelConnection && actionType_ == kActionDelete && chIndex_ != -1;
}

KLReplyOutcome KLParamOperation::handleReply(const QByteArray &body)
{
    const std::shared_ptr<KLNVRServer> server = mServer();
    if (!server || body.isEmpty())
        return KLReplyOutcome::Cancel;
    const QString reply = QString::fromUtf8(body);
    if (extractReturnCodeFromContent(reply) != 0)
        return KLReplyOutcome::Cancel;

    // Indexed by position in the channel list, like the reply's characters.
    const QList<std::shared_ptr<KLNVRChannel>> channels = server->mArrayChannels();
    // One flag per channel, all false at first, so only the channels that actually changed are
    // reported.
    QList<bool> arrUpdateCamera(channels.size(), false);
    QString event;
    // Any group other than Channel.Connection is read as a permission list.
    if (groupType_ != kGroupChannelConnection) {
        event = QStringLiteral("notifyChannelAuthenChanged");
        struct Permission {
            const char *element;
            bool (KLNVRChannel::*get)() const;
            void (KLNVRChannel::*set)(const bool &);
        };
        static const std::array<Permission, 4> permissions{{
            {"monitor_auth", &KLNVRChannel::mMonitorPermission, &KLNVRChannel::setMMonitorPermission},
            {"playback_auth", &KLNVRChannel::mPlaybackAuthorization, &KLNVRChannel::setMPlaybackAuthorization},
            {"ptz_auth", &KLNVRChannel::mPTZAuthorization, &KLNVRChannel::setMPTZAuthorization},
            {"audio_auth", &KLNVRChannel::mAudioAuthorization, &KLNVRChannel::setMAudioAuthorization},
        }};
        KLXmlElementReader::read(reply, [&](const KLXmlElementReader::Element &element) {
            for (const Permission &permission : permissions) {
                if (element.name != QLatin1String(permission.element))
                    continue;
                const QString flags = element.text.trimmed();
                // A flag string whose length differs from the channel count is skipped whole:
                // three characters for four channels change nothing.
                if (flags.size() != channels.size())
                    return;
                for (qsizetype i = 0; i < channels.size(); ++i) {
                    // Only '1' grants; any other character, such as '0' or 'Y', denies.
                    const bool granted = flags[i] == QLatin1Char('1');
                    if ((channels[i].get()->*permission.get)() != granted) {
                        (channels[i].get()->*permission.set)(granted);
                        arrUpdateCamera[i] = true;
                    }
                }
                // Returning ends this element's callback after its one matching permission.
                return;
            }
        });
    } else if (isRemoval()) {
        event = QStringLiteral("notifyChannelRemove");
        // An index outside the list leaves every channel unchanged, but the reply still finishes.
        if (chIndex_ >= 0 && chIndex_ < channels.size()) {
            arrUpdateCamera[chIndex_] = true;
            channels[chIndex_]->resetChannelInfo();
        }
    }

    if (KLOperationDelegate *target = delegate()) {
        for (qsizetype i = 0; i < arrUpdateCamera.size(); ++i) {
            if (arrUpdateCamera[i])
                target->ChannelInformationChanged(kParamOperationName, server, i, event);
        }
        // The server report goes out only with a permission reply, and with an empty event.
        if (groupType_ != kGroupChannelConnection)
            target->NVRInformationChanged(kParamOperationName, server, QString(), std::nullopt);
    }
    return KLReplyOutcome::Finish;
}
