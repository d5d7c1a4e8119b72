#pragma once

#include <memory>

struct AVFrame;

// A decoded picture as the codec made it (its own planes and pixel format,
// counted references, no copy), for a consumer that encodes it again. Copies
// share the planes; they never change once made.
class DecodedVideoFrame {
public:
    DecodedVideoFrame() = default;
    // A new reference to the frame's planes; null when there is no picture.
    static DecodedVideoFrame referencing(const AVFrame *frame);

    bool isNull() const { return !m_frame; }
    const AVFrame *frame() const { return m_frame.get(); }
    int width() const;
    int height() const;

    // The same picture, keeping `lease` alive for as long as any copy of it
    // exists: its holder learns when the last consumer has let go.
    DecodedVideoFrame withLease(std::shared_ptr<const void> lease) const;

private:
    std::shared_ptr<const AVFrame> m_frame;
    std::shared_ptr<const void> m_lease;
};
