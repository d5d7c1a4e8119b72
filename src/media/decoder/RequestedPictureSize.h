#pragma once

#include <QSize>

#include <atomic>
#include <cstdint>

// The size an owner wants its pictures in, shared by a stream and the decoder
// front ends it makes: written on the owner's thread, read by a decoding
// thread for each picture. An empty size stands for the picture's own size.
class RequestedPictureSize {
public:
    // Sizes beyond what a picture may have, or empty in either side, mean
    // the picture's own size.
    void set(const QSize &size);
    QSize get() const;

private:
    std::atomic<std::uint64_t> m_packed{0};
};
