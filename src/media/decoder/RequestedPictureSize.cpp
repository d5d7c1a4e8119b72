/*
 * Packs width and height into one atomic word, so the decoding thread always reads a matching
 * pair.
 */
#include "media/decoder/RequestedPictureSize.h"

#include "media/codec/CIPPVideoDecoder.h"

void RequestedPictureSize::set(const QSize &size)
{
    const bool usable = size.width() > 0 && size.height() > 0
        && CIPPVideoDecoder::isPictureSizeSupported(std::uint32_t(size.width()), std::uint32_t(size.height()));
    // For example, 1920x1080 is stored as (1920 << 32) | 1080. Zero stands for unset, and get()
    // turns it into an empty QSize.
    m_packed.store(usable ? (std::uint64_t(size.width()) << 32) | std::uint32_t(size.height()) : 0);
}

QSize RequestedPictureSize::get() const
{
    const std::uint64_t packed = m_packed.load();
    return packed ? QSize(int(packed >> 32), int(packed & 0xffffffffu)) : QSize();
}
