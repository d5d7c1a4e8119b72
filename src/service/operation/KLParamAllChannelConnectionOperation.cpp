/*
 * Walks the server's channels in list order, asking "param.cgi" for each slot's Channel.Connection
 * record with a pause before every request, and applies each record to its channel. The whole pass
 * runs synchronously inside start and checks isFinished after the pauses and stages, so a cancel
 * stops it between requests. handleChannelReply turns the return code and the record's elements
 * into channel changes through the applyElement tables; only a change of assignment counts as an
 * update. After the pass, readChannelNames fetches "getparam.cgi" and handleNamesReply renames the
 * channels, before the final server report and finish.
 */
#include "service/operation/KLParamAllChannelConnectionOperation.h"

#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLXmlElementReader.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace {

const QString kAllChannelConnectionName = QStringLiteral("KLParamAllChannelConnectionOperation");
const QString kEvent = QStringLiteral("notifyIsSettingAbleChanged");
// Return code of a slot without a camera; it resets the channel instead of being logged as an
// error.
constexpr int kNoCameraAssigned = -10031;

// Sends the request and waits for it: nothing when it brought an answer,
// else why not (a transport failure, or a reply with an error status, whose
// page must not read as a slot without camera).
std::optional<QString> failureOfSending(wp::HttpRequest &request)
{
    // startSynchronous returns only once the request is over; false carries the transport
    // failure's message.
    if (!request.startSynchronous())
        return request.failure().message;
    if (KLWatchpostBaseOperation::hasErrorStatus(request))
        return KLWatchpostBaseOperation::statusError(request.responseStatusCode()).description;
    return std::nullopt;
}

} // namespace

KLParamAllChannelConnectionOperation::KLParamAllChannelConnectionOperation(std::shared_ptr<KLNVRServer> server,
                                                                           Purpose purpose)
    : KLWatchpostBaseOperation(std::move(server))
    , purpose_(purpose)
{
}

void KLParamAllChannelConnectionOperation::start()
{
    KLWatchpostBaseOperation::start();
    // The server may be null; the channel list is then empty, so the loop, which dereferences
    // server, never runs.
    const std::shared_ptr<KLNVRServer> server = mServer();
    bool bNVRUpdated = false;
    const QList<std::shared_ptr<KLNVRChannel>> channels = server ? server->mArrayChannels()
                                                                 : QList<std::shared_ptr<KLNVRChannel>>();
    for (const std::shared_ptr<KLNVRChannel> &currentParsingChannel : channels) {
        const qint64 order = currentParsingChannel->mSortOrder();
        // Sort order 2 asks for channel_id=2, while the log lines number channels from one (order
        // + 1, here 3).
        const QString url = urlStringWithCGICommand(QStringLiteral("param.cgi")) +
                            QStringLiteral("?action=list&group=Channel.Connection&channel_id=%1").arg(order);
        const auto request = wp::HttpRequest::create(QUrl(url));
        request->setCredentials(server->mUserName(), server->mPassword());
        request->setTimeoutSeconds(wp::KLTimings::current().requestTimeout);
        request->setHttpVersion(wp::HttpVersion::ClientDefault);

        // The pause comes before every request, the first included, and the cancel check follows
        // it, so a logout during the wait sends nothing more.
        std::this_thread::sleep_for(std::chrono::duration<double>(wp::KLTimings::current().channelConnectionPause));
        // Cancelled (at logout): the rest of the slots are not asked about.
        if (isFinished())
            return;
        if (const auto failure = failureOfSending(*request)) {
            KLLogWarning(wpServiceHttp(), QStringLiteral("Operation:%1 Channel:%2, ERROR:%3")
                      .arg(className())
                      .arg(order + 1)
                      .arg(*failure));
            // A failed slot is logged and skipped: it counts as unchanged and the pass goes on
            // with the next channel.
            continue;
        }
        // Each changed slot is reported at once; bNVRUpdated records that at least one changed,
        // which triggers the name read and the server report.
        if (handleChannelReply(*currentParsingChannel, QString::fromUtf8(request->responseData()))) {
            bNVRUpdated = true;
            if (KLOperationDelegate *target = delegate())
                target->ChannelInformationChanged(kAllChannelConnectionName, server, order, kEvent);
        }
    }
    if (isFinished())
        return;
    // After the assignments: a slot emptied or filled meanwhile (also
    // between the login's first reading of the names and this pass) takes
    // the server's name again here.
    if ((purpose_ == Purpose::Refresh || bNVRUpdated) && server)
        readChannelNames(server);
    if (isFinished())
        return;
    // A login pass with no change ends without a server report.
    if (bNVRUpdated || purpose_ == Purpose::Refresh) {
        if (KLOperationDelegate *target = delegate())
            target->NVRInformationChanged(kAllChannelConnectionName, server, kEvent, std::nullopt);
    }
    finish();
}

void KLParamAllChannelConnectionOperation::readChannelNames(const std::shared_ptr<KLNVRServer> &server)
{
    // The channel_no and channel_names fields are sent empty; handleNamesReply reads the count and
    // the names from the reply.
    const auto request = wp::HttpRequest::create(
        QUrl(urlStringWithCGICommand(QStringLiteral("getparam.cgi?channel_no=&channel_names="))));
    request->setCredentials(server->mUserName(), server->mPassword());
    request->setTimeoutSeconds(wp::KLTimings::current().requestTimeout);
    // This request uses HTTP/1.0, unlike the per-slot requests, which use the client default.
    request->setHttpVersion(wp::HttpVersion::Http10);
    if (const auto failure = failureOfSending(*request)) {
        KLLogWarning(wpServiceHttp(), QStringLiteral("Operation:%1 names, ERROR:%2").arg(className(), *failure));
        return;
    }
    const QList<qint64> renamed = handleNamesReply(QString::fromUtf8(request->responseData()));
    KLOperationDelegate *target = delegate();
    // Renamed channels are reported with an empty event, in the order handleNamesReply returns
    // them.
    for (const qint64 index : renamed) {
        if (target)
            target->ChannelInformationChanged(kAllChannelConnectionName, server, index, QString());
    }
}

QList<qint64> KLParamAllChannelConnectionOperation::handleNamesReply(const QString &reply)
{
    QList<qint64> renamed;
    const std::shared_ptr<KLNVRServer> server = mServer();
    if (!server)
        return renamed;
    const QString channelNoKey = QStringLiteral("channel_no=");
    // channelNo starts at 0, so channelNameLine rejects every name line that comes before a
    // "channel_no=" line. The count read is capped at kMaxChannelCount.
    qint64 channelNo = 0;
    for (const QString &line : KLReplyText::lines(reply)) {
        if (line.startsWith(channelNoKey)) {
            channelNo = std::min(KLReplyText::integerValue(line.mid(channelNoKey.size())),
                                 KLNVRServer::kMaxChannelCount);
            continue;
        }
        const auto named = KLReplyText::channelNameLine(line, channelNo);
        if (!named)
            continue;
        // The channels were made at login; a refresh only renames them.
        const std::shared_ptr<KLNVRChannel> channel = server->channelAt(named->first);
        if (channel && channel->mChannelName() != named->second) {
            channel->setMChannelName(named->second);
            // A channel named twice in one reply is listed only once.
            if (!renamed.contains(named->first))
                renamed.append(named->first);
        }
    }
    return renamed;
}

bool KLParamAllChannelConnectionOperation::handleChannelReply(KLNVRChannel &channel, const QString &reply)
{
    const int code = extractReturnCodeFromContent(reply);
    if (code == kNoCameraAssigned) {
        // An empty slot that is already not settable counts as no change; otherwise its info is
        // reset and the slot counts as changed.
        if (!channel.isSettingAble())
            return false;
        channel.resetChannelInfo();
        return true;
    }
    if (code != 0) {
        KLLogWarning(wpServiceHttp(), QStringLiteral("Operation:%1 with Channel:%2, ERROR with Return Code:%3")
                  .arg(className())
                  .arg(channel.mSortOrder() + 1)
                  .arg(code));
        return false;
    }
    // The record is taken whole or not at all: a reply cut off in the middle
    // would give the slot part of a new camera beside the rest of the old one.
    QList<std::pair<QString, QString>> fields;
    const bool whole = KLXmlElementReader::read(reply, [&](const KLXmlElementReader::Element &element) {
        fields.append({element.name, element.text.trimmed()});
    });
    if (!whole) {
        KLLogWarning(wpServiceHttp(),
                     QStringLiteral("Operation:%1 with Channel:%2, ERROR: the reply is no whole document")
                         .arg(className())
                         .arg(channel.mSortOrder() + 1));
        return false;
    }
    bool bCurrentParsingChannelUpdated = false;
    // Every element is applied even after a change is found, so all fields of the record are
    // stored.
    for (const auto &[element, text] : fields) {
        if (applyElement(channel, element, text))
            bCurrentParsingChannelUpdated = true;
    }
    return bCurrentParsingChannelUpdated;
}

bool KLParamAllChannelConnectionOperation::applyElement(KLNVRChannel &channel, const QString &element,
                                                        const QString &text)
{
    // Text fields are compared before they are set. Only umsid and ipaddress count as a change of
    // assignment, so a new brand, address or password is stored without a report.
    struct TextField {
        const char *element;
        QString (KLNVRChannel::*get)() const;
        void (KLNVRChannel::*set)(const QString &);
        bool changesAssignment;
    };
    static const TextField textFields[] = {
        {"brand", &KLNVRChannel::mBrand, &KLNVRChannel::setMBrand, false},
        {"umsid", &KLNVRChannel::mUMSID, &KLNVRChannel::setMUMSID, true},
        {"ipaddress", &KLNVRChannel::mIPAddress, &KLNVRChannel::setMIPAddress, true},
        {"wan_ipaddress", &KLNVRChannel::mWanIPAddress, &KLNVRChannel::setMWanIPAddress, false},
        {"user_name", &KLNVRChannel::mUserName, &KLNVRChannel::setMUserName, false},
        {"password", &KLNVRChannel::mPassword, &KLNVRChannel::setMPassword, false},
    };
    for (const TextField &field : textFields) {
        if (element != QLatin1String(field.element))
            continue;
        // An equal value returns false at once, so an unchanged umsid or ipaddress is no change.
        if ((channel.*field.get)() == text)
            return false;
        (channel.*field.set)(text);
        return field.changesAssignment;
    }

    struct PortField {
        const char *element;
        qint64 (KLNVRChannel::*get)() const;
        void (KLNVRChannel::*set)(const qint64 &);
    };
    static const PortField portFields[] = {
        {"port", &KLNVRChannel::mnPort, &KLNVRChannel::setMnPort},
        {"wan_port", &KLNVRChannel::mnWanPort, &KLNVRChannel::setMnWanPort},
    };
    // Ports are parsed as integers (0 without digits) and stored when they differ, but never count
    // as a change of assignment.
    for (const PortField &field : portFields) {
        if (element != QLatin1String(field.element))
            continue;
        const qint64 value = KLReplyText::integerValue(text);
        if ((channel.*field.get)() != value)
            (channel.*field.set)(value);
        return false;
    }
    // Any other element name is ignored.
    return false;
}
