#pragma once

#include "ui/common/ChannelRecordChanges.h"

#include <QObject>

#include <memory>

class ChannelChangesHost;
class KLNVRServer;

namespace wp::ui {
class MainWindowModel;
class ServiceBridge;
} // namespace wp::ui

// What the main window does with the service's channel changes: it lists the
// changed rows in the channel trees again, keeps the grid's channel filter
// and the tiles' live streams in step with set-up and permission changes, and
// passes every channel-level change on to the tiles and status views of that
// channel through the window's ChannelRecordChanges.
//
// Threads: main thread only; the handlers are the service's listener
// handlers as the window's ServiceBridge emits them there. Owned by the main
// window's controller, which outlives it together with the bridge, the grid's
// model and the host.
class ChannelChangesController : public QObject {
    Q_OBJECT
public:
    ChannelChangesController(wp::ui::ServiceBridge &bridge, wp::ui::MainWindowModel &model, ChannelChangesHost &host);
    ~ChannelChangesController() override;

    // What the tiles and status views of this window connect to.
    const ChannelRecordChanges &recordChanges() const { return recordChanges_; }

    void notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &server);
    // A change without a name (a rename, the fisheye type).
    void notifyChannelInformationChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyChannelRemove(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyIsSettingAbleChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    // The end of a channel-connection pass: the filter and the pages follow.
    void notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &server);
    void notifyChannelStatusChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyManualRecordingCommandEnded(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyCapabilityAudioChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyCapabilityPTZChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyPTZCapbilitiesChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyMultiStreamInformationChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyPresetArrayChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyMonitorPermissionChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyPlaybackPermissionChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);
    void notifyChannelAuthenChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server);

private:
    // The camera came, went or changed: the stream and everything shown follow.
    void channelSetUpChanged(qint64 channelIdx);

    wp::ui::MainWindowModel &model_;
    ChannelChangesHost &host_;
    ChannelRecordChanges recordChanges_;
};
