#include "media/stream/KLLiveStreamManager.h"

#include "service/core/MainThread.h"
#include "media/stream/KLLiveStreamManagerDelegate.h"
#include "media/stream/KLMediaTimings.h"
#include "media/stream/KLNVRGetStreamRequest.h"
#include "media/stream/NewestPictureHandOver.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Carries one request's results, from whatever thread reports them, to the
// manager on the main thread. Queued work runs only while this link (and so
// the request it belongs to) still exists. Of the pictures only the newest
// waits for the main thread; every audio frame and status is delivered.
class KLLiveStreamManager::RequestLink : public KLNVRGetStreamRequestDelegate,
                                         public std::enable_shared_from_this<RequestLink> {
public:
    // `quietStart`: the statuses of the request's start (0 and 1) are not
    // passed on, so a reopen leaves the tile as it is until the new data come.
    RequestLink(KLLiveStreamManager &manager, bool quietStart)
        : m_manager(manager), m_pictures(manager.m_droppedPictures), m_quiet(quietStart)
    {
    }

    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override
    {
        if (!m_pictures.offer(picture, info))
            return;
        wp::MainThread::post([link = weak_from_this()] {
            const auto self = link.lock();
            QImage newest;
            ImageInfo newestInfo;
            if (self && self->m_pictures.take(newest, newestInfo))
                self->m_manager.handlePicture(newest, newestInfo);
        });
    }

    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override
    {
        queue([audio, info](KLLiveStreamManager &manager) {
            if (manager.delegate_)
                manager.delegate_->decodedFrameAudio(audio, info);
        });
    }

    void requestConnectStatusChanged(StreamConnectStatus status) override
    {
        if (m_quiet.load()) {
            if (status == StreamConnectStatus::Stopped || status == StreamConnectStatus::Connecting)
                return;
            m_quiet.store(false);
        }
        queue([status](KLLiveStreamManager &manager) { manager.handleStatus(status); });
    }

private:
    template <typename Work>
    void queue(Work work)
    {
        wp::MainThread::post([link = weak_from_this(), work = std::move(work)] {
            if (const auto self = link.lock())
                work(self->m_manager);
        });
    }

    KLLiveStreamManager &m_manager;
    NewestPictureHandOver m_pictures;
    std::atomic<bool> m_quiet;
};

KLLiveStreamManager::KLLiveStreamManager(std::shared_ptr<KLNVRServer> server, std::shared_ptr<KLNVRChannel> channel,
                                         qint64 channelID, bool audioEnable, qint64 streamID)
    : m_server(std::move(server))
    , m_channel(std::move(channel))
    , m_channelID(channelID)
    , m_streamID(streamID)
    , b_audioAvailable(audioEnable)
    , delayTimeInterval_(wp::KLMediaTimings::current().liveReconnectDelayFirst)
{
}

KLLiveStreamManager::~KLLiveStreamManager()
{
    stop();
}

void KLLiveStreamManager::start()
{
    if (b_isStarted)
        return;
    stop();
    m_link = std::make_shared<RequestLink>(*this, false);
    m_liveStreamRequest = std::make_unique<KLNVRGetStreamRequest>(m_server, m_channelID, m_streamID);
    m_liveStreamRequest->setDelegate(m_link.get());
    m_liveStreamRequest->EnableAudio(b_audioAvailable);
    m_liveStreamRequest->setOutputSize(m_outputSize);
    m_liveStreamRequest->start();
    b_isStarted = true;
}

void KLLiveStreamManager::stop()
{
    m_reconnection.cancelAll(this);
    if (m_liveStreamRequest) {
        // The request's own status 0 would travel with its link, which goes
        // now; the tile gets the 0 from here instead.
        m_liveStreamRequest->setDelegate(nullptr);
        m_liveStreamRequest->stopByType(0);
        m_liveStreamRequest.reset();
        m_link.reset();
        wp::MainThread::post([alive = std::weak_ptr<const int>(m_alive), this] {
            if (alive.lock())
                deliverStatus(StreamConnectStatus::Stopped);
        });
    }
    b_isStarted = false;
}

void KLLiveStreamManager::EnableAudio(bool enable)
{
    if (enable == b_audioAvailable)
        return;
    // Kept also while no request runs: a stream made before the channel's
    // capabilities were known would otherwise never ask for audio.
    b_audioAvailable = enable;
    if (!m_liveStreamRequest)
        return;
    m_liveStreamRequest->EnableAudio(enable);
    // The server decides at the open whether a stream carries audio.
    if (b_isStarted)
        reopen();
}

void KLLiveStreamManager::reopen()
{
    m_reconnection.cancelAll(this);
    // Once the stop has returned the old connection reports nothing more,
    // and its link (with what it still has queued) can go.
    m_liveStreamRequest->setDelegate(nullptr);
    m_liveStreamRequest->stopByType(2);
    m_link = std::make_shared<RequestLink>(*this, true);
    m_liveStreamRequest->setDelegate(m_link.get());
    m_liveStreamRequest->start();
}

void KLLiveStreamManager::setOutputSize(const QSize &size)
{
    m_outputSize = size;
    if (m_liveStreamRequest)
        m_liveStreamRequest->setOutputSize(size);
}

void KLLiveStreamManager::handlePicture(const QImage &picture, const ImageInfo &info)
{
    m_streamErrors = 0;
    if (delegate_)
        delegate_->decodedFrameImage(picture, info);
}

void KLLiveStreamManager::handleStatus(StreamConnectStatus status)
{
    const auto timings = wp::KLMediaTimings::current();
    switch (status) {
    case StreamConnectStatus::FirstDataReceived:
        delayTimeInterval_ = timings.liveReconnectDelayFirst;
        break;
    case StreamConnectStatus::StreamError:
        restartAfterStreamError();
        return;
    case StreamConnectStatus::RequestEnded:
        m_reconnection.schedule(this, delayTimeInterval_, [this] {
            if (m_liveStreamRequest)
                m_liveStreamRequest->restart();
        });
        if (delayTimeInterval_ < timings.liveReconnectDelayMax)
            delayTimeInterval_ = std::min(delayTimeInterval_ + timings.liveReconnectDelayStep,
                                          timings.liveReconnectDelayMax);
        break;
    case StreamConnectStatus::Stopped:
    case StreamConnectStatus::Connecting:
        break;
    }
    deliverStatus(status);
}

void KLLiveStreamManager::restartAfterStreamError()
{
    // Queued before the restart, whose statuses (the new connection's 2 from
    // the network thread among them) can then only follow it.
    wp::MainThread::post([link = std::weak_ptr<RequestLink>(m_link), this] {
        if (link.lock())
            deliverStatus(StreamConnectStatus::StreamError);
    });
    // A stream that keeps failing before its first picture (a server sending
    // garbage) would otherwise be reopened thousands of times a minute.
    const auto timings = wp::KLMediaTimings::current();
    const int failures = m_streamErrors++;
    if (failures == 0) {
        m_liveStreamRequest->restart();
    } else {
        const double delay = std::min(timings.liveErrorRestartDelayFirst * std::pow(2.0, std::min(failures - 1, 20)),
                                      timings.liveErrorRestartDelayMax);
        // Nothing more is read from a stream that cannot be read until the
        // restart; dropping it says nothing to the tile, the 4 says it all.
        m_liveStreamRequest->stopByType(2);
        m_reconnection.cancelAll(this);
        m_reconnection.schedule(this, delay, [this] {
            if (m_liveStreamRequest)
                m_liveStreamRequest->restart();
        });
    }
}

void KLLiveStreamManager::deliverStatus(StreamConnectStatus status)
{
    if (delegate_)
        delegate_->requestConnectStatusChanged(status);
}
