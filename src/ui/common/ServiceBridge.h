#pragma once

#include "service/dataservice/KLDataServiceDelegate.h"
#include "service/eventlog/KLNVRLogEventManagerDelegate.h"

#include <QList>
#include <QObject>

#include <memory>

class KLDataService;
class KLLogEvent;
class KLNVRServer;

namespace wp::ui {

// One window's ear on the data service: it is the window's listener of the
// service and of the event-log store and turns every call into a Qt signal.
// The calls the service makes on other threads (recording lists and their
// end, edge spans, event-log updates) are handed to the main thread; a window
// that is gone by then is simply not reached (its connections went with it),
// and so the widgets never touch a record from another thread.
//
// Threads: signals are always emitted on the main thread. Made with create()
// because the service holds its listeners shared; the window keeps one
// reference, the service the other until stopListening().
class ServiceBridge : public QObject,
                      public KLDataServiceDelegate,
                      public KLNVRLogEventManagerDelegate {
    Q_OBJECT
public:
    static std::shared_ptr<ServiceBridge> create();
    ~ServiceBridge() override;

    // Registers with the service and its event-log store / removes both
    // registrations. Main thread.
    void startListening(KLDataService &service);
    void stopListening(KLDataService &service);

    using KLDataServiceDelegate::notifyIsSettingAbleChanged;

    void notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &server) override;
    void notifyLoginFail(const KLError &error) override;
    void notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &server) override;
    void notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &server) override;
    void notifyChannelInformationChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server,
                                           bool isAlarm) override;
    void notifyGetEdgeRecordingDataOfChannelIdx(qint64 channelIdx,
                                                const std::shared_ptr<KLNVRServer> &server) override;
    void notifyRecordingListsFinished() override;
    void notifyChannelAuthenChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyMonitorPermissionChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyChannelStatusChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyManualRecordingCommandEnded(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyCapabilityAudioChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyCapabilityPTZChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyPTZCapbilitiesChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyMultiStreamInformationChanged(qint64 channelIdx,
                                             const std::shared_ptr<KLNVRServer> &server) override;
    void notifyPresetArrayChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyIsSettingAbleChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyPlaybackPermissionChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;
    void notifyChannelRemove(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server) override;

    void notifyLogEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                              const QList<std::shared_ptr<KLLogEvent>> &eventArray) override;

signals:
    void loginSuccess(std::shared_ptr<KLNVRServer> server);
    void loginFail(KLError error);
    void serverIsSettingAbleChanged(std::shared_ptr<KLNVRServer> server);
    void nvrInformationChanged(std::shared_ptr<KLNVRServer> server);
    void channelInformationChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void recFileNamesReceived(qint64 channelIdx, std::shared_ptr<KLNVRServer> server, bool isAlarm);
    void edgeRecordingDataReceived(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void recordingListsFinished();
    void channelAuthenChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void monitorPermissionChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void channelStatusChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void manualRecordingCommandEnded(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void capabilityAudioChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void capabilityPTZChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void ptzCapbilitiesChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void multiStreamInformationChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void presetArrayChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void channelIsSettingAbleChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void playbackPermissionChanged(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void channelRemove(qint64 channelIdx, std::shared_ptr<KLNVRServer> server);
    void logEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                        QList<std::shared_ptr<KLLogEvent>> eventArray);

private:
    ServiceBridge() = default;
    // Runs `emitter` on the main thread: at once when called there, else
    // later, and not at all once the bridge is gone.
    template <typename Emitter>
    void onMainThread(Emitter &&emitter);

    std::weak_ptr<ServiceBridge> self_;
};

} // namespace wp::ui
