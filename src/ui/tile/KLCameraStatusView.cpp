/*
 * Draws a tile's background plus a row of status icons that ends at the view's right edge. The
 * icon list is worked out again from the channel record at every paint. followChannel switches the
 * channel, and followChanges ties record and status signals to updateChannelStatus.
 * updateChannelStatus repaints and emits iconsChanged so that others can read iconsLeftEdge.
 */
#include "ui/tile/KLCameraStatusView.h"

#include "ui/common/ChannelRecordChanges.h"
#include "ui/common/QtCoordinates.h"
#include "ui/common/UiImageLibrary.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"

#include <QPaintEvent>
#include <QPainter>

using namespace wp::ui;

KLCameraStatusView::KLCameraStatusView(const Rect &frame, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                                       QWidget *parent)
    : KLBackgroundView(frame, channelIndex, parent), mainServer_(std::move(server))
{
    // Only the tile's own background takes the tree's drags.
    setAcceptDrops(false);
    // A null server leaves no channel, and with no channel no icons are listed.
    mainChannel_ = mainServer_ ? mainServer_->channelAt(channelIndex) : nullptr;
}

void KLCameraStatusView::followChanges(const ChannelRecordChanges &changes)
{
    const auto redrawIfShown = [this](qint64 changedChannel) {
        // The index is read when the signal arrives, so after followChannel the view tracks the
        // new channel without reconnecting.
        if (changedChannel == channelIndex())
            updateChannelStatus();
    };
    connect(&changes, &ChannelRecordChanges::recordChanged, this, redrawIfShown);
    connect(&changes, &ChannelRecordChanges::statusChanged, this, redrawIfShown);
}

void KLCameraStatusView::followChannel(qint64 channelIndex)
{
    setChannelIndex(channelIndex);
    mainChannel_ = mainServer_ ? mainServer_->channelAt(channelIndex) : nullptr;
    updateChannelStatus();
}

void KLCameraStatusView::setBIsMonitorWindow(bool isMonitorWindow)
{
    bIsMonitorWindow_ = isMonitorWindow;
    updateChannelStatus();
}

void KLCameraStatusView::setBDigitalZoom(quint8 digitalZoom)
{
    bDigitalZoom_ = digitalZoom;
    emit iconsChanged();
}

void KLCameraStatusView::updateChannelStatus()
{
    update();
    emit iconsChanged();
}

QStringList KLCameraStatusView::currentIconNames() const
{
    if (!mainChannel_)
        return {};
    ChannelStatusValues values;
    values.isSettingAble = mainChannel_->isSettingAble();
    values.eventTriggerStatus = mainChannel_->mEventTriggerStatus();
    values.recordingStatus = mainChannel_->mRecordingStatus();
    // Without a capability record, audio and PTZ stay false.
    if (const auto capability = mainChannel_->mCapability()) {
        values.audio = capability->audio();
        values.ptz = capability->ptz();
    }
    values.continuousMove = mainChannel_->mPTZCapbility().continuousMove;
    return statusIconNames(values, bIsMonitorWindow_, bDigitalZoom_ != 0);
}

namespace {

std::vector<Rect> iconFrames(const QStringList &names, double width)
{
    std::vector<QSize> sizes;
    sizes.reserve(std::size_t(names.size()));
    for (const QString &name : names)
        sizes.push_back(UiImageLibrary::size(name));
    return layoutStatusIcons(sizes, width);
}

} // namespace

double KLCameraStatusView::iconsLeftEdge() const
{
    const std::vector<Rect> frames = iconFrames(currentIconNames(), width());
    // With no icons, the edge is the full width.
    return frames.empty() ? width() : frames.front().x;
}

void KLCameraStatusView::paintEvent(QPaintEvent *event)
{
    // The background is drawn first and the icons over it; the icons are drawn even when the
    // background stays transparent.
    KLBackgroundView::paintEvent(event);
    const QStringList names = currentIconNames();
    if (names.isEmpty())
        return;
    // The frames come from the same names list, so frames[i] always matches names[i].
    const std::vector<Rect> frames = iconFrames(names, width());
    QPainter painter(this);
    for (qsizetype i = 0; i < names.size(); ++i)
        painter.drawImage(toTopLeft(frames[std::size_t(i)], height()), UiImageLibrary::image(names[i]));
}
