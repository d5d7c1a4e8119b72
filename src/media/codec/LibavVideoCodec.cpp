/*
 * The shared part of the libavcodec-based video codecs. init() opens a LibavVideoDecoder for the
 * stored libavcodec id and records the init size. decodeInput() feeds it one frame's bytes.
 * writePicture() either hands out a reference to the decoded picture or converts it into the
 * caller's RGB buffer. Subclasses call these helpers from their own decode(); outputSize() and
 * outputBytes() tell them how big the converted picture will be.
 */
#include "media/codec/LibavVideoCodec.h"

#include "media/codec/MediaFrameData.h"

LibavVideoCodec::LibavVideoCodec(int avCodecId, CodecID codecId)
    : m_avCodecId(avCodecId)
    , m_codecId(codecId)
{
}

void LibavVideoCodec::reset()
{
    if (m_decoder)
        m_decoder->flush();
}

int LibavVideoCodec::init(int width, int height, int)
{
    if (width <= 0 || height <= 0)
        return -1;
    auto decoder = std::make_unique<LibavVideoDecoder>(m_avCodecId);
    if (!decoder->isOpen())
        return -1;
    // The new decoder replaces the old one only after it has opened, so a failed init keeps the
    // previous decoder and size.
    m_decoder = std::move(decoder);
    m_width = width;
    m_height = height;
    return 0;
}

void LibavVideoCodec::outputSize(const MediaFrameData &data, int &width, int &height) const
{
    // Both dimensions must be non-zero to count: an output width of 640 with height 0 falls back
    // to the init size for both.
    const bool given = data.outputHeader.dwWidth != 0 && data.outputHeader.dwHeight != 0;
    width = given ? int(data.outputHeader.dwWidth) : m_width;
    height = given ? int(data.outputHeader.dwHeight) : m_height;
}

int LibavVideoCodec::decodeInput(MediaFrameData &data)
{
    if (!m_decoder || !data.pInputData)
        return -1;
    return m_decoder->decode(data.pInputData, data.inputHeader.dwFrameSize);
}

namespace {

LibavVideoDecoder::RgbLayout layoutFor(const MediaFrameData &data)
{
    return data.requestedOutputFormat == wp::media::kOutputRGB32 ? LibavVideoDecoder::RgbLayout::Rgb32
                                                                 : LibavVideoDecoder::RgbLayout::Rgb24;
}

} // namespace

std::size_t LibavVideoCodec::outputBytes(const MediaFrameData &data) const
{
    if (data.requestedOutputFormat == wp::media::kOutputDecoded)
        return 0;
    int width = 0, height = 0;
    outputSize(data, width, height);
    // For example, 640 x 480 in Rgb32 needs 640 * 480 * 4 = 1,228,800 bytes, computed in size_t.
    return std::size_t(width) * std::size_t(height) * std::size_t(LibavVideoDecoder::bytesPerPixel(layoutFor(data)));
}

bool LibavVideoCodec::writePicture(MediaFrameData &data)
{
    if (data.requestedOutputFormat == wp::media::kOutputDecoded) {
        data.outputFormat = wp::media::kOutputDecoded;
        data.decodedFrame = m_decoder ? m_decoder->lastPicture() : DecodedVideoFrame();
        return !data.decodedFrame.isNull();
    }
    int width = 0, height = 0;
    outputSize(data, width, height);
    const auto layout = layoutFor(data);
    data.outputFormat = layout == LibavVideoDecoder::RgbLayout::Rgb32 ? wp::media::kOutputRGB32
                                                                      : wp::media::kOutputRGB24;
    return m_decoder && m_decoder->convertToRGB(data.pOutputData, data.outputCapacity, width, height, layout);
}
