#pragma once

#include "media/audio/AudioOutputQueue.h"

#include <memory>

struct AudioStreamFormat;

// Makes output queues on one audio device.
class AudioOutputDevice {
public:
    virtual ~AudioOutputDevice() = default;
    AudioOutputDevice() = default;
    AudioOutputDevice(const AudioOutputDevice &) = delete;
    AudioOutputDevice &operator=(const AudioOutputDevice &) = delete;

    // Null when the device cannot play the format (only linear PCM is asked for).
    virtual std::unique_ptr<AudioOutputQueue> newOutput(const AudioStreamFormat &format,
                                                        AudioOutputQueue::BufferDone bufferDone) = 0;
};
