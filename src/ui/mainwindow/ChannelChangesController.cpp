/*
 * Turns the service bridge's channel and server signals into work on the main window. The
 * constructor connects each bridge signal to one handler. Each handler then does some of four
 * things: reloads the host's trees, refilters the grid's model, renames a tile, or re-emits the
 * change on recordChanges_ for the tiles and status views. The handlers differ only in which of
 * these they do and in what order.
 */
#include "ui/mainwindow/ChannelChangesController.h"

#include "service/records/KLNVRServer.h"
#include "ui/common/ServiceBridge.h"
#include "ui/mainwindow/ChannelChangesHost.h"
#include "ui/mainwindow/MainWindowModel.h"
#include "ui/tile/KLVideoViewController.h"

using wp::ui::ServiceBridge;
using Trees = ChannelChangesHost::Trees;

namespace {

// The checks short-circuit, so channelAt is only asked for an index inside the server's range. A
// null server, a negative index, an index past the end or an empty slot all give false.
bool hasChannel(const std::shared_ptr<KLNVRServer> &server, qint64 channelIdx)
{
    return server && channelIdx >= 0 && channelIdx < server->channelCount() && server->channelAt(channelIdx);
}

} // namespace

ChannelChangesController::ChannelChangesController(ServiceBridge &bridge, wp::ui::MainWindowModel &model,
                                                   ChannelChangesHost &host)
    : model_(model), host_(host)
{
    using B = ServiceBridge;
    using C = ChannelChangesController;
    using ChannelHandler = void (C::*)(qint64, const std::shared_ptr<KLNVRServer> &);
    using ServerHandler = void (C::*)(const std::shared_ptr<KLNVRServer> &);
    connect(&bridge, &B::nvrInformationChanged, this, &C::notifyNVRInformationChanged);
    connect(&bridge, &B::channelInformationChanged, this, &C::notifyChannelInformationChanged);
    connect(&bridge, &B::channelRemove, this, &C::notifyChannelRemove);
    // Two overloads share this name, so the cast picks the per-channel one; without it the member
    // pointer is ambiguous and the connect does not compile. The next line picks the per-server
    // one the same way.
    connect(&bridge, &B::channelIsSettingAbleChanged, this, static_cast<ChannelHandler>(&C::notifyIsSettingAbleChanged));
    connect(&bridge, &B::serverIsSettingAbleChanged, this, static_cast<ServerHandler>(&C::notifyIsSettingAbleChanged));
    connect(&bridge, &B::channelStatusChanged, this, &C::notifyChannelStatusChanged);
    connect(&bridge, &B::manualRecordingCommandEnded, this, &C::notifyManualRecordingCommandEnded);
    connect(&bridge, &B::capabilityAudioChanged, this, &C::notifyCapabilityAudioChanged);
    connect(&bridge, &B::capabilityPTZChanged, this, &C::notifyCapabilityPTZChanged);
    connect(&bridge, &B::ptzCapbilitiesChanged, this, &C::notifyPTZCapbilitiesChanged);
    connect(&bridge, &B::multiStreamInformationChanged, this, &C::notifyMultiStreamInformationChanged);
    connect(&bridge, &B::presetArrayChanged, this, &C::notifyPresetArrayChanged);
    connect(&bridge, &B::monitorPermissionChanged, this, &C::notifyMonitorPermissionChanged);
    connect(&bridge, &B::playbackPermissionChanged, this, &C::notifyPlaybackPermissionChanged);
    connect(&bridge, &B::channelAuthenChanged, this, &C::notifyChannelAuthenChanged);
}

ChannelChangesController::~ChannelChangesController() = default;

void ChannelChangesController::channelSetUpChanged(qint64 channelIdx)
{
    // Listeners see connectionChanged before recordChanged for the same index.
    emit recordChanges_.connectionChanged(channelIdx);
    emit recordChanges_.recordChanged(channelIdx);
}

void ChannelChangesController::notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &)
{
    // The server argument is ignored: both trees are reloaded on any server information change.
    host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyChannelInformationChanged(qint64 channelIdx,
                                                               const std::shared_ptr<KLNVRServer> &server)
{
    // A change for a channel the server no longer has is dropped, with no tree reload and no
    // signal.
    if (!hasChannel(server, channelIdx))
        return;
    host_.reloadTrees(Trees::Both);
    emit recordChanges_.recordChanged(channelIdx);
}

void ChannelChangesController::notifyChannelRemove(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
{
    // The trees and the tile's name change only while the channel is still found at that index.
    if (hasChannel(server, channelIdx)) {
        host_.reloadTrees(Trees::Both);
        if (KLVideoViewController *tile = host_.tileOfChannel(channelIdx))
            tile->updateCameraName();
    }
    // This runs even when the channel is gone, so the tiles and status views of a removed camera
    // still hear of it.
    channelSetUpChanged(channelIdx);
}

void ChannelChangesController::notifyIsSettingAbleChanged(qint64 channelIdx,
                                                          const std::shared_ptr<KLNVRServer> &server)
{
    // The signals go out for any index; the trees reload only for a channel the server still has.
    channelSetUpChanged(channelIdx);
    if (hasChannel(server, channelIdx))
        host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &)
{
    // The model is refiltered before the trees reload.
    model_.refilterKeepingSelection();
    host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyChannelStatusChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    // Status changes reach only the statusChanged listeners; the trees stay as they are.
    emit recordChanges_.statusChanged(channelIdx);
}

void ChannelChangesController::notifyManualRecordingCommandEnded(qint64 channelIdx,
                                                                  const std::shared_ptr<KLNVRServer> &)
{
    emit recordChanges_.manualRecordingCommandEnded(channelIdx);
}

void ChannelChangesController::notifyCapabilityAudioChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    // Audio capability changes only reach the record listeners.
    emit recordChanges_.recordChanged(channelIdx);
}

void ChannelChangesController::notifyCapabilityPTZChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    emit recordChanges_.recordChanged(channelIdx);
    // PTZ capability changes also reload both trees, unlike the other capability changes.
    host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyPTZCapbilitiesChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    emit recordChanges_.recordChanged(channelIdx);
}

void ChannelChangesController::notifyMultiStreamInformationChanged(qint64 channelIdx,
                                                                   const std::shared_ptr<KLNVRServer> &)
{
    emit recordChanges_.recordChanged(channelIdx);
}

void ChannelChangesController::notifyPresetArrayChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    emit recordChanges_.recordChanged(channelIdx);
}

void ChannelChangesController::notifyMonitorPermissionChanged(qint64 channelIdx,
                                                              const std::shared_ptr<KLNVRServer> &)
{
    // The model hears of the change first, then only the live tree is reloaded, then the tiles see
    // connectionChanged.
    model_.monitorPermissionChanged(channelIdx);
    host_.reloadTrees(Trees::Monitor);
    emit recordChanges_.connectionChanged(channelIdx);
}

void ChannelChangesController::notifyPlaybackPermissionChanged(qint64, const std::shared_ptr<KLNVRServer> &)
{
    // The channel index is ignored; only the playback tree is reloaded.
    host_.reloadTrees(Trees::Playback);
}

void ChannelChangesController::notifyChannelAuthenChanged(qint64 channelIdx,
                                                          const std::shared_ptr<KLNVRServer> &server)
{
    // This runs the monitor-permission path, so the live tree and the playback tree reload
    // separately. The listeners get connectionChanged there and recordChanged below.
    notifyMonitorPermissionChanged(channelIdx, server);
    host_.reloadTrees(Trees::Playback);
    emit recordChanges_.recordChanged(channelIdx);
}
