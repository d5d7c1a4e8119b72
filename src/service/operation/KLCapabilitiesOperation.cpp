/*
 * Fetches the capabilities reply, retries time-outs with longer waits, and applies each channel's
 * block of XML elements to that channel's capability record. start sends the first request,
 * requestFinished hands the body to handleReply, and requestFailed resends or defers to the base
 * class. Only audio, ptz and fisheye changes mark a channel updated for the delegate report.
 */
#include "service/operation/KLCapabilitiesOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLXmlElementReader.h"

namespace {

// What one channel's block changed.
struct BlockResult {
    bool updated = false;
    QString event;
};

// Writes through the setter only when the getter reports a different value, and returns whether it
// wrote.
template <typename T, typename Getter, typename Setter>
bool store(KLNVRChannelCapability &capability, Getter get, Setter set, const T &value)
{
    if ((capability.*get)() == value)
        return false;
    (capability.*set)(value);
    return true;
}

void applyElement(KLNVRChannelCapability &capability, const KLXmlElementReader::Element &element,
                  BlockResult &result)
{
    using C = KLNVRChannelCapability;
    const QString &name = element.name;
    const bool flag = KLReplyText::boolValue(element.text);
    const qint64 number = KLReplyText::integerValue(element.text);

    if (name == QLatin1String("motion_dection")) {
        store(capability, &C::motion_dection, &C::setMotion_dection, flag);
    } else if (name == QLatin1String("audio_out")) {
        store(capability, &C::audio_out, &C::setAudio_out, flag);
    } else if (name == QLatin1String("audio")) {
        if (store(capability, &C::audio, &C::setAudio, flag)) {
            result.updated = true;
            result.event = QStringLiteral("notifyCapabilityAudioChanged");
        }
    } else if (name == QLatin1String("audio_out_type")) {
        store(capability, &C::audio_out_type, &C::setAudio_out_type, number);
    } else if (name == QLatin1String("motion_detection_setting_supported")) {
        store(capability, &C::motion_detection_setting_supported, &C::setMotion_detection_setting_supported, flag);
    } else if (name == QLatin1String("video_setting_supported")) {
        store(capability, &C::video_setting_supported, &C::setVideo_setting_supported, flag);
    } else if (name == QLatin1String("ptz")) {
        if (store(capability, &C::ptz, &C::setPtz, flag)) {
            result.updated = true;
            result.event = QStringLiteral("notifyCapabilityPTZChanged");
        }
    } else if (name == QLatin1String("fisheye_type")) {
        // A fisheye change marks the channel updated but keeps whatever event an earlier element
        // set, possibly none.
        if (store(capability, &C::mFisheyeType, &C::setMFisheyeType, number))
            result.updated = true;
    } else if (name.startsWith(QLatin1String("alarm_"))) {
        // The number after "alarm_" names the input, so alarm_3 sets input 3; inputs below 1 are
        // ignored, and alarms never mark the channel updated.
        const qint64 input = KLReplyText::integerValue(name.mid(6));
        if (input >= 1)
            capability.setAlarmWithNum(input, flag);
    }
}

} // namespace

void KLCapabilitiesOperation::start()
{
    KLWatchpostBaseOperation::start();
    // Without CGI parameters nothing is sent and the operation is cancelled.
    if (cgiParams().isEmpty()) {
        cancel();
        return;
    }
    mRetry.store(0);
    send(2 * wp::KLTimings::current().capabilitiesTimeoutUnit);
}

void KLCapabilitiesOperation::send(double timeoutSeconds)
{
    auto request = makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("kcapabilities.cgi?")) + cgiParams()));
    request->setTimeoutSeconds(timeoutSeconds);
    request->startAsynchronous();
}

void KLCapabilitiesOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

void KLCapabilitiesOperation::requestFailed(wp::HttpRequest &request)
{
    const qint64 retriesBefore = mRetry.load();
    // Only time-outs are retried, at most kMaxRetries times and only while the operation still
    // executes; any other failure goes to the base class.
    if (request.failure().kind != wp::HttpFailureKind::TimedOut || retriesBefore >= kMaxRetries || !isExecuting()) {
        KLWatchpostBaseOperation::requestFailed(request);
        return;
    }
    mRetry.store(retriesBefore + 1);
    // The first retry waits as long as the first request: with a 5 s unit the waits are 10, 10, 15
    // and 20 s, and a fourth time-out goes to the base class.
    send(double(retriesBefore + 2) * wp::KLTimings::current().capabilitiesTimeoutUnit);
}

KLReplyOutcome KLCapabilitiesOperation::handleReply(const QByteArray &body)
{
    const auto server = mServer();
    KLOperationDelegate *const reportTo = delegate();
    return readChannelBlocks(body, [&](const std::shared_ptr<KLNVRChannel> &channel, const QString &block) {
        const auto capability = channel->mCapability();
        // Channels that cannot be set up or have no capability record are skipped.
        if (!channel->isSettingAble() || !capability)
            return;
        BlockResult result;
        KLXmlElementReader::read(block, [&](const KLXmlElementReader::Element &element) {
            applyElement(*capability, element, result);
        });
        // The event is the last one set in the block, so ptz wins over audio when both change.
        if (result.updated && reportTo)
            reportTo->ChannelInformationChanged(className(), server, channel->mSortOrder(), result.event);
    });
}
