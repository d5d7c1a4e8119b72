#pragma once

#include "ui/common/Geometry.h"
#include "media/decoder/AudioInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class KLNVRChannel;
class KLNVRServer;

// What a video tile (and a tile's background view, with -1 for both slots)
// reports to the main window. Threads: main thread only; tiles and views do
// not own their delegate.
class KLViewControllerDelegate {
public:
    virtual ~KLViewControllerDelegate() = default;

    // The user pressed on the tile or one of its toolbar buttons.
    virtual void userChangedSelection(qint64 windowIndex, qint64 filteredIndex)
    {
        (void)windowIndex, (void)filteredIndex;
    }
    // A double click; the point is in the window's bottom-left coordinates.
    virtual void userDoubleClickOnPoint(wp::ui::Point point, qint64 windowNumber, qint64 filteredIndex)
    {
        (void)point, (void)windowNumber, (void)filteredIndex;
    }
    // The tile turned digital zoom on.
    virtual void cropModeEnabledNotify() {}
    virtual void popupPlaybackWindow(const std::shared_ptr<KLNVRServer> &server,
                                     const std::shared_ptr<KLNVRChannel> &channel)
    {
        (void)server, (void)channel;
    }
    // The picture the tile shows now.
    virtual void popupSnapshotWindow(const QImage &picture) { (void)picture; }
    virtual void popupIPCAMHomePageWindow(const QString &url) { (void)url; }
    // Live audio of the selected tile with its audio on.
    virtual void didReceiveEncodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo)
    {
        (void)audio, (void)audioInfo;
    }
    virtual void changePlaybackAudioStatus(bool enable) { (void)enable; }

protected:
    KLViewControllerDelegate() = default;
    KLViewControllerDelegate(const KLViewControllerDelegate &) = default;
    KLViewControllerDelegate &operator=(const KLViewControllerDelegate &) = default;
};
