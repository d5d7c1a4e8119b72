/*
 * Keeps one video codec per stream and rebuilds it whenever a frame's codec tag or picture size
 * differs from the running one. decode() checks the input record, builds and initialises a codec
 * through makeCodec() when the tag or size changes, then holds back frames until a key frame
 * before passing the record to the codec. isNeedReset() asks the same change question ahead of
 * decode(). reset() empties the holder, which also re-arms the wait for a key frame.
 */
#include "media/codec/CIPPVideoDecoder.h"

#include "media/codec/CDZH264Decoder.h"
#include "media/codec/CDZJpegDecoder.h"
#include "media/codec/CDZMpeg4Decoder.h"
#include "media/codec/CDZMxPEGDecoder.h"
#include "media/codec/MediaFrameData.h"

namespace {

constexpr std::uint32_t kMaxPictureSide = 16384;
constexpr std::uint64_t kMaxPicturePixels = 36'000'000; // above 8K UHD

} // namespace

CIPPVideoDecoder::~CIPPVideoDecoder() = default;

bool CIPPVideoDecoder::isPictureSizeSupported(std::uint32_t width, std::uint32_t height)
{
    // The product is taken in 64 bits so it stays exact: 16384 x 16384 is 268,435,456, well over
    // 36,000,000, so even a picture at the maximum side on both axes is refused.
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide
        && std::uint64_t(width) * height <= kMaxPicturePixels;
}

std::unique_ptr<KBaseVideoCodec> CIPPVideoDecoder::makeCodec(CodecID id)
{
    switch (id) {
    case wp::media::kCodecJpeg: return std::make_unique<CDZJpegDecoder>();
    case wp::media::kCodecMpeg4: return std::make_unique<CDZMpeg4Decoder>();
    case wp::media::kCodecH264: return std::make_unique<CDZH264Decoder>();
    case wp::media::kCodecMxPEG: return std::make_unique<CDZMxPEGDecoder>();
    default: return nullptr;
    }
}

bool CIPPVideoDecoder::isNeedReset(const VideoFrameHeader &header) const
{
    const CodecID id = wp::media::videoHolderCodecID(header);
    if (id == wp::media::kCodecNone || header.dwFrameSize == 0 || header.isAudio())
        return false;
    return id != m_codecId || header.dwWidth != m_width || header.dwHeight != m_height;
}

void CIPPVideoDecoder::reset()
{
    m_codec.reset();
    m_codecId = wp::media::kCodecNone;
    m_width = 0;
    m_height = 0;
    m_initialised = false;
    m_waitForKeyFrame = true;
}

int CIPPVideoDecoder::decode(MediaFrameData *data)
{
    if (!data)
        return -1;
    const AudioFrameHeader &in = data->inputHeader;
    const CodecID id = wp::media::videoHolderCodecID(in);
    if (id == wp::media::kCodecNone || in.dwFrameSize == 0 || !isPictureSizeSupported(in.dwWidth, in.dwHeight))
        return -1;
    if (id != m_codecId || in.dwWidth != m_width || in.dwHeight != m_height) {
        // reset() comes first, so a failed init leaves the holder uninitialised with m_codecId at
        // kCodecNone, and the next frame with the same header tries to build a codec again instead
        // of reaching the old one.
        reset();
        auto codec = makeCodec(id);
        if (codec && codec->init(int(in.dwWidth), int(in.dwHeight), int(wp::media::kOutputRGB24)) == 0) {
            m_codec = std::move(codec);
            m_initialised = true;
            m_codecId = id;
            m_width = in.dwWidth;
            m_height = in.dwHeight;
        }
    }
    if (!m_initialised)
        return -1;
    if (m_waitForKeyFrame) {
        if (!in.isKeyFrame())
            return -1;
        m_waitForKeyFrame = false;
    }
    m_lastResult = m_codec->decode(data);
    return m_lastResult;
}
