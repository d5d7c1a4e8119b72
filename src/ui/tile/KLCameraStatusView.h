#pragma once

#include "ui/tile/KLBackgroundView.h"
#include "ui/tile/KLCameraStatusIcons.h"

#include <memory>

class ChannelRecordChanges;
class KLNVRChannel;
class KLNVRServer;

// The row of status icons at the top right of a monitor tile (events, audio,
// PTZ, recording, digital zoom). It reads the channel's values when it draws
// and redraws whenever its window reports a change of the channel's record or
// status; whatever may change the icons is told by iconsChanged(), so the
// name beside them can make room.
//
// Threads: main thread only (the window's changes are emitted there). Shares
// the server and channel records with its tile.
class KLCameraStatusView : public KLBackgroundView {
    Q_OBJECT
public:
    KLCameraStatusView(const wp::ui::Rect &frame, qint64 channelIndex, std::shared_ptr<KLNVRServer> server,
                       QWidget *parent = nullptr);

    // Redraws on `changes` of the channel it shows, whichever that is then.
    void followChanges(const ChannelRecordChanges &changes);
    // Shows the server's channel at `channelIndex` from now on.
    void followChannel(qint64 channelIndex);

    std::shared_ptr<KLNVRChannel> mainChannel() const { return mainChannel_; }
    bool bIsMonitorWindow() const { return bIsMonitorWindow_; }
    void setBIsMonitorWindow(bool isMonitorWindow);
    quint8 bDigitalZoom() const { return bDigitalZoom_; }
    void setBDigitalZoom(quint8 digitalZoom);

    // The icons it would draw now, left to right.
    QStringList currentIconNames() const;
    // Where the first icon begins, in the view's x; its width without icons.
    double iconsLeftEdge() const;

public slots:
    void updateChannelStatus();

signals:
    void iconsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const std::shared_ptr<KLNVRServer> mainServer_;
    std::shared_ptr<KLNVRChannel> mainChannel_;
    bool bIsMonitorWindow_ = false;
    quint8 bDigitalZoom_ = 0;
};
