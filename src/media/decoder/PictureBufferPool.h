#pragma once

#include <QImage>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// Pixel buffers for decoded pictures, taken back when the last QImage using
// one lets go of it (on whatever thread that is). A fresh multi-megabyte
// buffer per picture costs a page fault per 4 kB written; a recycled one is
// already mapped. Buffers outlive the pool while a picture still holds them.
class PictureBufferPool {
public:
    // Keeps at most `spare` idle buffers (a 1080p one is 6 MB); more are freed.
    explicit PictureBufferPool(std::size_t spare = 2);

    // A buffer of `bytes` bytes (contents undefined), or null when memory is short.
    std::unique_ptr<unsigned char[]> take(std::size_t bytes);
    // Wraps a filled buffer as a picture of packed rows; the buffer comes back
    // here when the picture and all its copies are gone.
    QImage wrap(std::unique_ptr<unsigned char[]> pixels, int width, int height, qsizetype bytesPerLine,
                QImage::Format format);

private:
    struct Shared {
        std::mutex lock;
        std::size_t bytes = 0;
        std::size_t spare = 0;
        std::vector<std::unique_ptr<unsigned char[]>> idle;
        void giveBack(std::unique_ptr<unsigned char[]> pixels, std::size_t size);
    };
    struct Lease {
        std::weak_ptr<Shared> pool;
        std::unique_ptr<unsigned char[]> pixels;
        std::size_t bytes = 0;
    };

    std::shared_ptr<Shared> m_shared;
};
