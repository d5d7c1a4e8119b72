/*
 * Runs the login query "getparam.cgi" and copies what the server says about itself into the server
 * record. That covers its name, model, version and build, the channel count, the per-channel
 * driver flags from channel_setting and the channel names, adding channels the list lacks. start
 * sends one request for all keys, and the reply goes through handleReply to readLines. Transport
 * and status failures go through reportFailure, which stores the error and reports
 * "notifyLoginFail" before the operation cancels. Channels are looked up or added under
 * KLChannelListLock while name lines are read.
 */
#include "service/operation/KLGetParamOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLChannelListLock.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace {

// Sent as the operation name with every login notice.
const QString kGetParamName = QStringLiteral("KLGetParamOperation");

// The rest of the line after the prefix, never null: a key with an empty value
// still differs from a field that has no value yet.
QString valueAfter(const QString &line, qsizetype prefixLength)
{
    QString value = line.mid(prefixLength);
    return value.isNull() ? QString::fromLatin1("") : value;
}

} // namespace

void KLGetParamOperation::start()
{
    KLWatchpostBaseOperation::start();
    // Every wanted key is listed with an empty value; the reply answers with "key=value" lines.
    const QString url = urlStringWithCGICommand(
        QStringLiteral("getparam.cgi?server_name=&channel_no=&model_name=&build_number=&system_version="
                       "&channel_setting=&channel_names="));
    makeRequest(QUrl(url))->startSynchronous();
}

void KLGetParamOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

void KLGetParamOperation::requestFailed(wp::HttpRequest &request)
{
    // A certificate refusal is not a server that is down: the user may trust
    // the certificate, so the error says which one it was.
    const wp::HttpFailure failure = request.failure();
    switch (failure.kind) {
    case wp::HttpFailureKind::RefusedCredentials:
        reportFailure(3);
        break;
    case wp::HttpFailureKind::UntrustedCertificate:
        reportFailure(KLOperationErrorUntrustedCertificate, failure.certificateFingerprint);
        break;
    case wp::HttpFailureKind::CertificateMismatch:
        reportFailure(KLOperationErrorCertificateMismatch, failure.certificateFingerprint);
        break;
    case wp::HttpFailureKind::HostNotFound:
        reportFailure(KLOperationErrorHostNotFound);
        break;
    default:
        reportFailure(6);
        break;
    }
    cancel();
}

void KLGetParamOperation::requestFinishedWithErrorStatus(wp::HttpRequest &)
{
    reportFailure(7);
    cancel();
}

KLReplyOutcome KLGetParamOperation::handleReply(const QByteArray &body)
{
    if (body.isEmpty()) {
        reportFailure(7);
        return KLReplyOutcome::Cancel;
    }
    // Bytes that are not UTF-8 come through as replacement characters; the
    // keys are plain ASCII and still read.
    if (!readLines(KLReplyText::lines(QString::fromUtf8(body)))) {
        reportFailure(6);
        return KLReplyOutcome::Cancel;
    }
    if (KLOperationDelegate *target = delegate())
        target->NVRInformationChanged(kGetParamName, mServer(), QStringLiteral("notifyLoginSuccess"), std::nullopt);
    return KLReplyOutcome::Finish;
}

bool KLGetParamOperation::readLines(const QStringList &lines)
{
    const std::shared_ptr<KLNVRServer> server = mServer();
    if (!server)
        return false;

    // Pairs a key prefix with the server's getter and setter, so the four text fields share one
    // loop.
    struct TextKey {
        QString prefix;
        QString (KLNVRServer::*get)() const;
        void (KLNVRServer::*set)(const QString &);
    };
    const std::array<TextKey, 4> textKeys{{
        {QStringLiteral("server_name="), &KLNVRServer::mServerName, &KLNVRServer::setMServerName},
        {QStringLiteral("model_name="), &KLNVRServer::mModel, &KLNVRServer::setMModel},
        {QStringLiteral("system_version="), &KLNVRServer::mSystemVersion, &KLNVRServer::setMSystemVersion},
        {QStringLiteral("build_number="), &KLNVRServer::mBuildNumber, &KLNVRServer::setMBuildNumber},
    }};
    const QString channelNoKey = QStringLiteral("channel_no=");
    const QString settingKey = QStringLiteral("channel_setting=");

    bool changed = false;
    qint64 channelNo = 0;
    for (const QString &line : lines) {
        bool matched = false;
        for (const TextKey &key : textKeys) {
            if (!line.startsWith(key.prefix))
                continue;
            matched = true;
            const QString value = valueAfter(line, key.prefix.size());
            const QString current = (server.get()->*key.get)();
            // A field never set (null) counts as changed even when the reply's value is empty.
            if (current.isNull() || current != value) {
                (server.get()->*key.set)(value);
                changed = true;
            }
            // Only the first matching prefix is applied to a line.
            break;
        }
        if (matched)
            continue;

        if (line.startsWith(channelNoKey)) {
            // The count is capped at kMaxChannelCount and only compared here; channels are created
            // from the name lines. channelNo is passed to channelNameLine and is 0 until this line
            // has been read, so its place in the reply matters.
            channelNo = std::min(KLReplyText::integerValue(line.mid(channelNoKey.size())),
                                 KLNVRServer::kMaxChannelCount);
            if (channelNo != server->channelCount())
                changed = true;
        } else if (line.startsWith(settingKey)) {
            const QString value = valueAfter(line, settingKey.size());
            const QList<std::shared_ptr<KLNVRChannel>> channels = server->mArrayChannels();
            // One character per channel, '-' meaning no driver: "ab-" with three channels marks
            // only the third. A string of another length changes no flag, yet it is still stored
            // below and never counts as a change.
            if (value.size() == channels.size()) {
                for (qsizetype i = 0; i < channels.size(); ++i) {
                    const bool noDriver = value[i] == QLatin1Char('-');
                    if (channels[i]->mIsNoDriver() != noDriver) {
                        channels[i]->setMIsNoDriver(noDriver);
                        changed = true;
                    }
                }
            }
            server->setChannelSettings(value);
        } else if (const auto named = KLReplyText::channelNameLine(line, channelNo)) {
            const auto &[i, name] = *named;
            // Held for both the lookup and the insert, so the channel list does not change between
            // them.
            std::lock_guard guard(KLChannelListLock());
            if (const auto channel = server->channelAt(i)) {
                if (channel->mChannelName() != name) {
                    channel->setMChannelName(name);
                    changed = true;
                }
            } else if (server->channelCount() < i + 1) {
                server->addChannel(std::make_shared<KLNVRChannel>(name, i, server));
                changed = true;
            }
        }
    }
    return changed;
}

void KLGetParamOperation::reportFailure(int code, const QString &certificateFingerprint)
{
    KLError error = operationError(code);
    // Empty unless a certificate failure supplied a fingerprint.
    error.certificateFingerprint = certificateFingerprint;
    setMError(error);
    if (KLOperationDelegate *target = delegate())
        target->NVRInformationChanged(kGetParamName, mServer(), QStringLiteral("notifyLoginFail"), error);
}
