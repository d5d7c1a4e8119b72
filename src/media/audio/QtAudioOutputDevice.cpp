/*
 * Wraps one Qt audio device and builds sink-backed output queues for it. It accepts only linear
 * PCM whose sample size maps to a Qt sample format that the device reports it supports.
 */
#include "media/audio/QtAudioOutputDevice.h"

#include "media/audio/AudioStreamFormat.h"
#include "media/audio/QtAudioOutputQueue.h"

#include <QAudioFormat>
#include <QMediaDevices>

QtAudioOutputDevice::QtAudioOutputDevice(const QAudioDevice &device)
    : m_device(device)
{
}

std::shared_ptr<AudioOutputDevice> QtAudioOutputDevice::defaultOutput()
{
    // A null device means there is no output; callers then get a null pointer, and the player
    // drops every frame.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    return std::make_shared<QtAudioOutputDevice>(device);
}

std::unique_ptr<AudioOutputQueue> QtAudioOutputDevice::newOutput(const AudioStreamFormat &format,
                                                                 AudioOutputQueue::BufferDone bufferDone)
{
    if (format.mFormatID != AudioStreamFormat::kFormatLinearPCM)
        return nullptr;
    QAudioFormat sinkFormat;
    // The rate is converted to int, so any fractional part is cut off.
    sinkFormat.setSampleRate(int(format.mSampleRate));
    sinkFormat.setChannelCount(int(format.mChannelsPerFrame));
    switch (format.mBitsPerChannel) {
    // Only 8, 16 and 32-bit samples map to a Qt format; 8-bit samples are taken as unsigned, the
    // others as signed.
    case 8: sinkFormat.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: sinkFormat.setSampleFormat(QAudioFormat::Int16); break;
    case 32: sinkFormat.setSampleFormat(QAudioFormat::Int32); break;
    default: return nullptr;
    }
    // Checked here so that a format the device refuses gives a null queue rather than a sink.
    if (!sinkFormat.isValid() || !m_device.isFormatSupported(sinkFormat))
        return nullptr;
    return std::make_unique<QtAudioOutputQueue>(m_device, sinkFormat, std::move(bufferDone));
}
