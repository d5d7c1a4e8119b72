#include "media/audio/KLAudioQueuePlayer.h"

#include "media/audio/QtAudioOutputDevice.h"
#include "media/decoder/AudioInfo.h"

KLAudioQueuePlayer::KLAudioQueuePlayer(std::shared_ptr<AudioOutputDevice> device)
    : m_device(std::move(device))
{
}

KLAudioQueuePlayer::~KLAudioQueuePlayer()
{
    stop();
    outputQueue.reset();
}

std::shared_ptr<AudioOutputDevice> KLAudioQueuePlayer::defaultDevice()
{
    return QtAudioOutputDevice::defaultOutput();
}

bool KLAudioQueuePlayer::isNeedToReset(const AudioInfo &audioInfo) const
{
    return AudioStreamFormat::formatIDForCodec(audioInfo.codec) != m_format.mFormatID
        || double(audioInfo.dwSampleRate) != m_format.mSampleRate
        || audioInfo.wChannel != m_format.mChannelsPerFrame || audioInfo.wBitPerSample != m_format.mBitsPerChannel;
}

void KLAudioQueuePlayer::disposeOutputQueue()
{
    if (!outputQueue)
        return;
    // The queue hands its buffers back through the callback, which counts
    // them down; it is gone, with no callback left to come, before the
    // count starts again from 0.
    outputQueue->reset();
    outputQueue.reset();
}

void KLAudioQueuePlayer::resetAudioQueue(const AudioInfo &audioInfo)
{
    m_format = AudioStreamFormat::fromAudioInfo(audioInfo);
    disposeOutputQueue();
    mFrameCount.store(0);
    m_expander.reset();
    m_outputFormat = AudioStreamFormat{};
    // AAC's output format is only known once a frame has been decoded.
    if (m_format.isPlayable() && m_format.mFormatID != AudioStreamFormat::kFormatMPEG4AAC) {
        AudioInfo pcmInfo = audioInfo;
        pcmInfo.codec = wp::media::kCodecPCM;
        if (m_format.mFormatID != AudioStreamFormat::kFormatLinearPCM)
            pcmInfo.wBitPerSample = 16;
        makeOutputQueue(pcmInfo);
    }
    start();
}

void KLAudioQueuePlayer::makeOutputQueue(const AudioInfo &pcmInfo)
{
    disposeOutputQueue();
    mFrameCount.store(0);
    m_outputFormat = AudioStreamFormat::fromAudioInfo(pcmInfo);
    if (m_device)
        outputQueue = m_device->newOutput(m_outputFormat, [this](AudioOutputQueue &queue) { callback(queue); });
}

void KLAudioQueuePlayer::pushAudioFrame(const QByteArray &audio, const AudioInfo &audioInfo)
{
    if (isNeedToReset(audioInfo))
        resetAudioQueue(audioInfo);
    if (!m_format.isPlayable())
        return;
    QByteArray pcm;
    AudioInfo pcmInfo;
    if (!m_expander.expand(audio, audioInfo, pcm, pcmInfo) || pcm.isEmpty())
        return;
    const AudioStreamFormat pcmFormat = AudioStreamFormat::fromAudioInfo(pcmInfo);
    if (pcmFormat != m_outputFormat)
        makeOutputQueue(pcmInfo);
    if (!outputQueue)
        return;
    // Counted before it is queued: a buffer played at once must not take
    // the count below zero and pause a queue that has frames waiting.
    mFrameCount.fetch_add(1);
    if (!outputQueue->enqueue(pcm)) {
        mFrameCount.fetch_sub(1);
        return;
    }
    start();
}

void KLAudioQueuePlayer::pushAudioFrame(const QByteArray &audio, const AudioInfo &audioInfo, bool needReset)
{
    if (needReset || isNeedToReset(audioInfo))
        resetAudioQueue(audioInfo);
    pushAudioFrame(audio, audioInfo);
}

void KLAudioQueuePlayer::start()
{
    if (outputQueue && mFrameCount.load() >= 2)
        outputQueue->start();
}

void KLAudioQueuePlayer::pause()
{
    if (outputQueue)
        outputQueue->pause();
}

void KLAudioQueuePlayer::stop()
{
    if (outputQueue)
        outputQueue->stop();
}

void KLAudioQueuePlayer::callback(AudioOutputQueue &queue)
{
    if (mFrameCount.fetch_sub(1) <= 1)
        queue.pause();
}
