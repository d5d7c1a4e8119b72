/*
 * Recycles pixel buffers of one size. take() hands out an idle buffer or a new one, and wrap()
 * ties it to a QImage whose cleanup function puts it back on the shared idle list. A change of
 * size throws away the idle buffers. The shared state is held through a shared_ptr and each lease
 * points to it weakly, so a picture released after the pool is gone just frees its buffer.
 */
#include "media/decoder/PictureBufferPool.h"

#include <new>
#include <utility>

PictureBufferPool::PictureBufferPool(std::size_t spare)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->spare = spare;
}

std::unique_ptr<unsigned char[]> PictureBufferPool::take(std::size_t bytes)
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->bytes != bytes) {
            // A new picture size: buffers of the old one are of no further use.
            m_shared->idle.clear();
            m_shared->bytes = bytes;
        } else if (!m_shared->idle.empty()) {
            auto pixels = std::move(m_shared->idle.back());
            m_shared->idle.pop_back();
            return pixels;
        }
    }
    // The allocation happens outside the lock. With nothrow, a shortage of memory gives a null
    // pointer instead of an exception.
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
}

void PictureBufferPool::Shared::giveBack(std::unique_ptr<unsigned char[]> pixels, std::size_t size)
{
    std::lock_guard guard(lock);
    if (size == bytes && idle.size() < spare)
        idle.push_back(std::move(pixels));
}

QImage PictureBufferPool::wrap(std::unique_ptr<unsigned char[]> pixels, int width, int height,
                               qsizetype bytesPerLine, QImage::Format format)
{
    auto *lease = new Lease{m_shared, std::move(pixels), std::size_t(bytesPerLine) * std::size_t(height)};
    const auto release = [](void *opaque) {
        // Owning the lease here deletes it on every path, and with it any buffer that was not
        // given back.
        std::unique_ptr<Lease> owned(static_cast<Lease *>(opaque));
        if (const auto pool = owned->pool.lock())
            pool->giveBack(std::move(owned->pixels), owned->bytes);
    };
    QImage picture(lease->pixels.get(), width, height, bytesPerLine, format, release, lease);
    // When no QImage could be made, the lease is released here, which returns or frees the buffer.
    if (picture.isNull())
        release(lease);
    return picture;
}
