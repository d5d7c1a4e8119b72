#include "ui/tile/KLLiveTileController.h"

#include "media/stream/KLLiveStreamManager.h"
#include "service/records/KLNVRChannel.h"
#include "ui/tile/KLDigitalZoomModel.h"
#include "ui/tile/KLLiveTileHost.h"
#include "ui/tile/KLPictureView.h"
#include "ui/tile/KLTileView.h"

KLLiveTileController::KLLiveTileController(KLTileView &view, const KLDigitalZoomModel &zoom, KLLiveTileHost &host,
                                           std::shared_ptr<KLNVRServer> server,
                                           std::shared_ptr<KLNVRChannel> channel, qint64 channelIndex)
    : view_(view), zoom_(zoom), host_(host), mainServer_(std::move(server)), mainChannel_(std::move(channel)),
      channelIndex_(channelIndex)
{
    switch (channelCondition()) {
    case ChannelCondition::Ready: view_.setStatusText(tr("Connecting")); break;
    case ChannelCondition::NoPermission: view_.setStatusText(tr("No Permission")); break;
    case ChannelCondition::NotSetUp: view_.setStatusText(tr("No Settings")); break;
    }
    view_.updateFontSize();
}

KLLiveTileController::~KLLiveTileController()
{
    releaseStream();
}

void KLLiveTileController::releaseStream()
{
    if (m_manager_) {
        m_manager_->setDelegate(nullptr);
        m_manager_.reset(); // stops its request as it goes
    }
    b_Init_ = isStarted_ = false;
}

KLLiveTileController::ChannelCondition KLLiveTileController::channelCondition() const
{
    if (!mainChannel_ || !mainChannel_->isSettingAble())
        return ChannelCondition::NotSetUp;
    return mainChannel_->mMonitorPermission() ? ChannelCondition::Ready : ChannelCondition::NoPermission;
}

bool KLLiveTileController::streamWantsAudio() const
{
    return host_.liveAudioSupported() && mainChannel_->mAudioAuthorization();
}

void KLLiveTileController::startManager()
{
    if (!b_Init_) {
        m_manager_.reset(); // the previous manager stops as it goes
        m_manager_ = std::make_unique<KLLiveStreamManager>(mainServer_, mainChannel_, channelIndex_,
                                                           streamWantsAudio(), currentStreamID_);
        m_manager_->setDelegate(this);
        requestedOutputSize_ = QSize();
        requestOutputSize();
        b_Init_ = true;
        view_.setGetFrame(false);
    }
    if (!isStarted_) {
        m_manager_->start();
        isStarted_ = true;
    }
}

void KLLiveTileController::stopManager()
{
    if (!isStarted_)
        return;
    m_manager_->stop();
    clearPicture();
    isStarted_ = false;
}

void KLLiveTileController::updateConnectionStatus()
{
    switch (channelCondition()) {
    case ChannelCondition::Ready:
        if (!isStarted_ && !view_.isHidden())
            startManager();
        view_.setStatusText(tr("Connecting"));
        view_.updateFontSize();
        break;
    case ChannelCondition::NoPermission:
        stopManager();
        view_.setStatusText(tr("No Permission"));
        view_.updateFontSize();
        break;
    case ChannelCondition::NotSetUp:
        stopManager();
        view_.setStatusText(tr("No Settings"));
        break;
    }
}

void KLLiveTileController::switchToStream(qint64 position, bool restart)
{
    currentStreamID_ = position;
    if (!b_Init_)
        return;
    const bool wasStarted = isStarted_;
    stopManager();
    b_Init_ = false;
    if ((restart || wasStarted) && channelCondition() == ChannelCondition::Ready)
        startManager();
}

void KLLiveTileController::keepStreamChoice(qsizetype streamCount)
{
    if (currentStreamID_ != 0 && currentStreamID_ >= streamCount)
        switchToStream(0, false);
}

void KLLiveTileController::enableAudio()
{
    if (m_manager_)
        m_manager_->EnableAudio(streamWantsAudio());
}

void KLLiveTileController::takeSnapshot()
{
    // Only a picture on the screen is taken: a request while the stream is
    // down would otherwise wait for a later stream, long after the click.
    const QImage shown = view_.video_view()->image();
    if (shown.isNull())
        return;
    // The tile draws pictures at the size it shows them; the snapshot takes
    // the next one at the camera's size.
    if (m_manager_ && !pictureAtFullSize_) {
        snapshotPending_ = true;
        requestOutputSize();
        return;
    }
    host_.liveSnapshotTaken(shown);
}

void KLLiveTileController::requestOutputSize()
{
    if (!m_manager_)
        return;
    // Zoom cuts, and a snapshot keeps, camera pixels: both need the picture
    // whole. Otherwise the size it is drawn at, once the camera's size is
    // known (until then the request stays as it is; a new stream starts whole).
    QSize wanted;
    if (!zoom_.isZoomed() && !snapshotPending_) {
        if (view_.shownPictureSize().isEmpty())
            return;
        wanted = view_.drawnPictureSize();
    }
    if (wanted == requestedOutputSize_)
        return;
    requestedOutputSize_ = wanted;
    m_manager_->setOutputSize(wanted);
}

void KLLiveTileController::requestConnectStatusChanged(StreamConnectStatus status)
{
    const ChannelCondition condition = channelCondition();
    if (condition == ChannelCondition::NotSetUp) {
        view_.setStatusText(tr("No Settings"));
        clearPicture();
    } else if (condition == ChannelCondition::NoPermission) {
        // The stream's own reports (its stop among them) follow the withdrawal
        // of the right; they must not hide why it stopped.
        view_.setStatusText(tr("No Permission"));
        clearPicture();
    } else if (status == StreamConnectStatus::FirstDataReceived) {
        view_.setStatusText(QString());
    } else if (status == StreamConnectStatus::Stopped) {
        view_.setStatusText(tr("Disconnected"));
        clearPicture();
    } else {
        view_.setStatusText(tr("Connecting"));
    }
    view_.updateFontSize();
}

void KLLiveTileController::decodedFrameImage(const QImage &picture, const ImageInfo &imageInfo)
{
    if (view_.isHidden())
        return;
    view_.setGetFrame(true);
    const QSize cameraSize(int(imageInfo.dwWidth), int(imageInfo.dwHeight));
    pictureAtFullSize_ = cameraSize.isEmpty() || picture.size() == cameraSize;
    if (picture.isNull())
        clearPicture();
    else
        view_.setVideoViewImage(picture, cameraSize);
    if (snapshotPending_ && pictureAtFullSize_) {
        snapshotPending_ = false;
        host_.liveSnapshotTaken(view_.video_view()->image());
    }
    requestOutputSize();
    view_.setStatusText(QString());
    view_.showStreamInfo(imageInfo);
}

void KLLiveTileController::decodedFrameAudio(const QByteArray &audio, const AudioInfo &audioInfo)
{
    host_.liveAudioArrived(audio, audioInfo);
}

void KLLiveTileController::clearPicture()
{
    view_.clearPicture();
    // A snapshot asked of the picture that went is not taken from a later
    // stream, however the stream ended.
    snapshotPending_ = false;
}
