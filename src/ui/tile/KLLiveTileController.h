#pragma once

#include "media/stream/KLLiveStreamManagerDelegate.h"

#include <QCoreApplication>
#include <QSize>

#include <memory>

class KLDigitalZoomModel;
class KLLiveStreamManager;
class KLLiveTileHost;
class KLNVRChannel;
class KLNVRServer;
class KLTileView;

// The live side of a monitor tile: its channel's stream manager, started and
// stopped as the main window and the channel's connection status say, the
// stream choice, the status texts the stream's reports call for, the picture
// size asked of the stream, and a snapshot that waits for a picture at the
// camera's own size. The playback tile has none.
//
// Threads: main thread only; the stream manager delivers there. Owned by its
// tile, which outlives it together with the tile's view, zoom model and host;
// it owns the stream manager, which refers to it as its delegate; it shares
// the server and the channel records (a monitor tile's channel is fixed).
class KLLiveTileController : public KLLiveStreamManagerDelegate {
    Q_DECLARE_TR_FUNCTIONS(KLLiveTileController)
public:
    // Shows the status text the channel calls for at once.
    KLLiveTileController(KLTileView &view, const KLDigitalZoomModel &zoom, KLLiveTileHost &host,
                         std::shared_ptr<KLNVRServer> server, std::shared_ptr<KLNVRChannel> channel,
                         qint64 channelIndex);
    ~KLLiveTileController() override;

    void startManager();
    // Stops the stream and clears the picture; the manager stays for a restart.
    void stopManager();
    // Drops the stream manager for good, so that nothing it reports reaches
    // the tile.
    void releaseStream();
    // The channel's connection status changed: the stream starts (while the
    // tile is shown) or stops, and the status text says why.
    void updateConnectionStatus();
    // Replaces the stream by the channel's stream at `position`; the new one
    // starts when the channel may be watched and `restart` says so.
    void switchToStream(qint64 position, bool restart);
    // The chosen stream keeps its mark while the channel still offers it
    // among its `streamCount` streams; one that went away gives way to the
    // first.
    void keepStreamChoice(qsizetype streamCount);
    // The stream carries audio from now on when the channel can give it and
    // the user may hear it.
    void enableAudio();
    // Hands the picture now shown to the host, at the camera's size (the
    // next picture when the one shown came scaled); nothing while none is.
    void takeSnapshot();
    // Asks the stream for pictures the size the tile shows them at, so the
    // main thread never scales a full camera picture.
    void requestOutputSize();

    KLLiveStreamManager *m_manager() const { return m_manager_.get(); }
    bool b_Init() const { return b_Init_; }
    bool isStarted() const { return isStarted_; }
    qint64 currentStreamID() const { return currentStreamID_; }

    // KLLiveStreamManagerDelegate
    void decodedFrameImage(const QImage &picture, const ImageInfo &imageInfo) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo) override;
    void requestConnectStatusChanged(StreamConnectStatus status) override;

private:
    enum class ChannelCondition { Ready, NoPermission, NotSetUp };
    ChannelCondition channelCondition() const;
    bool streamWantsAudio() const;
    // Clears the picture and the snapshot that waited for the next one.
    void clearPicture();

    KLTileView &view_;
    const KLDigitalZoomModel &zoom_;
    KLLiveTileHost &host_;
    const std::shared_ptr<KLNVRServer> mainServer_;
    const std::shared_ptr<KLNVRChannel> mainChannel_;
    const qint64 channelIndex_;
    std::unique_ptr<KLLiveStreamManager> m_manager_;
    bool b_Init_ = false;
    bool isStarted_ = false;
    qint64 currentStreamID_ = 0;
    QSize requestedOutputSize_;
    // The last picture came at the camera's own size.
    bool pictureAtFullSize_ = false;
    // A snapshot waits for a picture at the camera's own size.
    bool snapshotPending_ = false;
};
