#pragma once

#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioPcmExpander.h"
#include "media/audio/AudioStreamFormat.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>

struct AudioInfo;

// Plays the audio frames of one live tile or playback session on an audio
// output: one output queue for the current format, one queue buffer per
// frame; output starts once two frames are waiting and pauses when the last
// queued one has been played.
//
// A-law, µ-law and AAC are expanded to 16-bit linear PCM here, so the
// output only ever sees linear PCM; a format nothing can play (G.726, an
// unknown codec) gets no queue and its frames are dropped.
//
// Threads: frames are pushed on one thread (the main thread); the buffer-done
// callback comes on the output's audio thread and touches only mFrameCount
// and the queue it came from.
class KLAudioQueuePlayer {
public:
    // Without a device (none given, or none on this machine) every frame is dropped.
    explicit KLAudioQueuePlayer(std::shared_ptr<AudioOutputDevice> device = defaultDevice());
    ~KLAudioQueuePlayer();
    KLAudioQueuePlayer(const KLAudioQueuePlayer &) = delete;
    KLAudioQueuePlayer &operator=(const KLAudioQueuePlayer &) = delete;

    void pushAudioFrame(const QByteArray &audio, const AudioInfo &audioInfo);
    void pushAudioFrame(const QByteArray &audio, const AudioInfo &audioInfo, bool needReset);
    bool isNeedToReset(const AudioInfo &audioInfo) const;
    void resetAudioQueue(const AudioInfo &audioInfo);
    void start();
    void pause();
    void stop();

    const AudioStreamFormat &format() const { return m_format; }
    std::int64_t frameCount() const { return mFrameCount.load(); }
    bool hasOutputQueue() const { return bool(outputQueue); }

    // The computer's default audio output, or null when it has none.
    static std::shared_ptr<AudioOutputDevice> defaultDevice();

private:
    void callback(AudioOutputQueue &queue);
    void makeOutputQueue(const AudioInfo &pcmInfo);
    void disposeOutputQueue();

    const std::shared_ptr<AudioOutputDevice> m_device;
    AudioStreamFormat m_format;
    // The linear PCM format the output queue was made for.
    AudioStreamFormat m_outputFormat;
    AudioPcmExpander m_expander;
    std::unique_ptr<AudioOutputQueue> outputQueue;
    std::atomic<std::int64_t> mFrameCount{0};
};
