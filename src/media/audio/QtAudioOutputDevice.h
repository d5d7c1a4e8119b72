#pragma once

#include "media/audio/AudioOutputDevice.h"

#include <QAudioDevice>

// The computer's audio output through Qt Multimedia.
class QtAudioOutputDevice : public AudioOutputDevice {
public:
    explicit QtAudioOutputDevice(const QAudioDevice &device);

    // Null when the machine has no audio output (then there is nothing to play on).
    static std::shared_ptr<AudioOutputDevice> defaultOutput();

    std::unique_ptr<AudioOutputQueue> newOutput(const AudioStreamFormat &format,
                                                AudioOutputQueue::BufferDone bufferDone) override;

private:
    const QAudioDevice m_device;
};
