#include "ui/mainwindow/ChannelChangesController.h"

#include "service/dataservice/KLNotificationCenter.h"
#include "service/records/KLNVRServer.h"
#include "ui/common/ServiceBridge.h"
#include "ui/mainwindow/ChannelChangesHost.h"
#include "ui/mainwindow/MainWindowModel.h"
#include "ui/tile/KLVideoViewController.h"

using wp::ui::ServiceBridge;
using Trees = ChannelChangesHost::Trees;

namespace {

constexpr char kChannelStatus[] = "getChannelStatusNotification%1";
constexpr char kConnectionStatus[] = "updateConnectionStatusNotification%1";
constexpr char kFloatingBtn[] = "updateFloatingBtnNotification%1";
constexpr char kContextMenu[] = "updateContextMenuNotification%1";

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
    connect(&bridge, &B::channelIsSettingAbleChanged, this, static_cast<ChannelHandler>(&C::notifyIsSettingAbleChanged));
    connect(&bridge, &B::serverIsSettingAbleChanged, this, static_cast<ServerHandler>(&C::notifyIsSettingAbleChanged));
    connect(&bridge, &B::channelStatusChanged, this, &C::notifyChannelStatusChanged);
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

void ChannelChangesController::postChannelNotification(const char *pattern, qint64 channelIdx)
{
    KLNotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(pattern).arg(channelIdx));
}

void ChannelChangesController::notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &)
{
    host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyChannelInformationChanged(qint64 channelIdx,
                                                               const std::shared_ptr<KLNVRServer> &server)
{
    if (!hasChannel(server, channelIdx))
        return;
    host_.reloadTrees(Trees::Both);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void ChannelChangesController::notifyChannelRemove(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
{
    if (hasChannel(server, channelIdx)) {
        host_.reloadTrees(Trees::Both);
        if (KLVideoViewController *tile = host_.tileOfChannel(channelIdx))
            tile->updateCameraName();
    }
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kConnectionStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void ChannelChangesController::notifyIsSettingAbleChanged(qint64 channelIdx,
                                                          const std::shared_ptr<KLNVRServer> &server)
{
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kConnectionStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
    if (hasChannel(server, channelIdx))
        host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &)
{
    model_.refilterKeepingSelection();
    host_.reloadPageSelector();
    host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyChannelStatusChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kChannelStatus, channelIdx);
}

void ChannelChangesController::notifyCapabilityAudioChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void ChannelChangesController::notifyCapabilityPTZChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kChannelStatus, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
    host_.reloadTrees(Trees::Both);
}

void ChannelChangesController::notifyPTZCapbilitiesChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kFloatingBtn, channelIdx);
}

void ChannelChangesController::notifyMultiStreamInformationChanged(qint64 channelIdx,
                                                                   const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kContextMenu, channelIdx);
}

void ChannelChangesController::notifyPresetArrayChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &)
{
    postChannelNotification(kContextMenu, channelIdx);
    postChannelNotification(kFloatingBtn, channelIdx);
}

void ChannelChangesController::notifyMonitorPermissionChanged(qint64 channelIdx,
                                                              const std::shared_ptr<KLNVRServer> &)
{
    model_.monitorPermissionChanged(channelIdx);
    host_.reloadTrees(Trees::Monitor);
    postChannelNotification(kConnectionStatus, channelIdx);
}

void ChannelChangesController::notifyPlaybackPermissionChanged(qint64, const std::shared_ptr<KLNVRServer> &)
{
    host_.reloadTrees(Trees::Playback);
}

void ChannelChangesController::notifyChannelAuthenChanged(qint64 channelIdx,
                                                          const std::shared_ptr<KLNVRServer> &server)
{
    notifyMonitorPermissionChanged(channelIdx, server);
    host_.reloadTrees(Trees::Playback);
    postChannelNotification(kFloatingBtn, channelIdx);
}
