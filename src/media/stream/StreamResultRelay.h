#pragma once

#include "media/decoder/DecoderWrapperDelegate.h"
#include "media/stream/StreamConnectStatus.h"

#include <atomic>

// Passes a stream request's results on to the request's delegate of the
// moment: what its decoder front end reports (on the decoding thread) and
// the statuses the request reports (on the thread that caused them). A
// result with no delegate set is dropped.
template <class Delegate>
class StreamResultRelay : public DecoderWrapperDelegate {
public:
    // Not owned. A delegate that goes away must be unset first.
    void setDelegate(Delegate *delegate) { m_delegate.store(delegate); }

protected:
    Delegate *delegate() const { return m_delegate.load(); }

    void report(StreamConnectStatus status)
    {
        if (auto *receiver = delegate())
            receiver->requestConnectStatusChanged(status);
    }

    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override
    {
        if (auto *receiver = delegate())
            receiver->decodedFrameImage(picture, info);
    }

    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override
    {
        if (auto *receiver = delegate())
            receiver->decodedFrameAudio(audio, info);
    }

    // Only a delegate that takes decoded frames gets them.
    void decodedVideoFrame(const DecodedVideoFrame &picture, const ImageInfo &info) override
    {
        if constexpr (requires(Delegate &d) { d.decodedVideoFrame(picture, info); }) {
            if (auto *receiver = delegate())
                receiver->decodedVideoFrame(picture, info);
        }
    }

private:
    std::atomic<Delegate *> m_delegate{nullptr};
};
