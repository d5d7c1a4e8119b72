/*
 * Relays the data service's listener calls, which may come on any thread, as Qt signals emitted on
 * the main thread. create() returns a shared pointer whose deleter deletes on the main thread, and
 * keeps a weak self that startListening and stopListening hand to the service as both listeners.
 * Each notify method wraps its emit in onMainThread, which emits at once on the main thread and
 * otherwise posts the emit, skipping it when the bridge is gone by the time it runs.
 */
#include "ui/common/ServiceBridge.h"

#include "service/core/MainThread.h"
#include "service/dataservice/KLDataService.h"

namespace wp::ui {

std::shared_ptr<ServiceBridge> ServiceBridge::create()
{
    // The last reference may be dropped on a service thread (a listener call
    // in flight when the window let go); the object is then deleted where it lives.
    std::shared_ptr<ServiceBridge> bridge(new ServiceBridge, [](ServiceBridge *gone) {
        if (wp::MainThread::isCurrent())
            delete gone;
        else
            wp::MainThread::post([gone] { delete gone; });
    });
    // The weak self gives the service the same shared pointer that owns the bridge, and lets
    // posted emits check that the bridge is still alive.
    bridge->self_ = bridge;
    return bridge;
}

ServiceBridge::~ServiceBridge() = default;

void ServiceBridge::startListening(KLDataService &service)
{
    const auto self = self_.lock();
    service.addListener(self);
    service.registerLogEventManagerListener(self);
}

void ServiceBridge::stopListening(KLDataService &service)
{
    const auto self = self_.lock();
    // Undone in the reverse order of startListening.
    service.unregisterLogEventManagerListener(self);
    service.removeListener(self);
}

template <typename Emitter>
void ServiceBridge::onMainThread(Emitter &&emitter)
{
    if (wp::MainThread::isCurrent()) {
        emitter();
        return;
    }
    // Through the project's hand-over (which ThreadSanitizer can follow); a
    // bridge that is gone by the time it runs is not reached.
    wp::MainThread::post([bridge = self_, emitter = std::forward<Emitter>(emitter)] {
        if (const auto alive = bridge.lock())
            emitter();
    });
}

void ServiceBridge::notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &server)
{
    onMainThread([this, server] { emit loginSuccess(server); });
}

void ServiceBridge::notifyLoginFail(const KLError &error)
{
    onMainThread([this, error] { emit loginFail(error); });
}

// The server-wide variant; the channel variant of the same name comes from the macro below.
void ServiceBridge::notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &server)
{
    onMainThread([this, server] { emit serverIsSettingAbleChanged(server); });
}

void ServiceBridge::notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &server)
{
    onMainThread([this, server] { emit nvrInformationChanged(server); });
}

// Defines one relay per channel listener call, each forwarding the index and server unchanged to
// the signal given as the second argument.
#define WP_BRIDGE_CHANNEL_HANDLER(handler, signal)                                                  \
    void ServiceBridge::handler(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)      \
    {                                                                                               \
        onMainThread([this, channelIdx, server] { emit signal(channelIdx, server); });              \
    }

WP_BRIDGE_CHANNEL_HANDLER(notifyChannelInformationChanged, channelInformationChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyGetEdgeRecordingDataOfChannelIdx, edgeRecordingDataReceived)
WP_BRIDGE_CHANNEL_HANDLER(notifyChannelAuthenChanged, channelAuthenChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyMonitorPermissionChanged, monitorPermissionChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyChannelStatusChanged, channelStatusChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyManualRecordingCommandEnded, manualRecordingCommandEnded)
WP_BRIDGE_CHANNEL_HANDLER(notifyCapabilityAudioChanged, capabilityAudioChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyCapabilityPTZChanged, capabilityPTZChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyPTZCapbilitiesChanged, ptzCapbilitiesChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyMultiStreamInformationChanged, multiStreamInformationChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyPresetArrayChanged, presetArrayChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyIsSettingAbleChanged, channelIsSettingAbleChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyPlaybackPermissionChanged, playbackPermissionChanged)
WP_BRIDGE_CHANNEL_HANDLER(notifyChannelRemove, channelRemove)

#undef WP_BRIDGE_CHANNEL_HANDLER

void ServiceBridge::notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server,
                                                      bool isAlarm)
{
    onMainThread([this, channelIdx, server, isAlarm] { emit recFileNamesReceived(channelIdx, server, isAlarm); });
}

void ServiceBridge::notifyRecordingListsFinished()
{
    onMainThread([this] { emit recordingListsFinished(); });
}

void ServiceBridge::notifyLogEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                                         const QList<std::shared_ptr<KLLogEvent>> &eventArray)
{
    // A list of our own: the store may reuse the caller's storage.
    QList<std::shared_ptr<KLLogEvent>> events(eventArray.cbegin(), eventArray.cend());
    // The copy is captured by value, so the emitted list stays valid however long the post waits.
    onMainThread([this, newEventCount, diskEventCount, events] {
        emit logEventUpdate(newEventCount, diskEventCount, events);
    });
}

} // namespace wp::ui
