/*
 * Decodes MxPEG frames with libavcodec after checking that each frame starts with the JPEG SOI and
 * APP0 markers, fits the input capacity worked out in init, and holds an end-of-image marker.
 * Pictures are withheld for the first kWarmUpFrames decodes, and any failure restarts that count.
 */
#include "media/codec/CDZMxPEGDecoder.h"

#include "media/codec/MediaFrameData.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

// The frame's bytes end with the first FF D9 at or after this offset.
constexpr std::size_t kFirstEndMarkerOffset = 254;
constexpr std::size_t kMinFrameSize = 256;

} // namespace

CDZMxPEGDecoder::CDZMxPEGDecoder()
    : LibavVideoCodec(AV_CODEC_ID_MXPEG, wp::media::kCodecMxPEG)
{
}

void CDZMxPEGDecoder::reset()
{
    LibavVideoCodec::reset();
    m_decodedSinceStart = 0;
}

int CDZMxPEGDecoder::init(int width, int height, int outputFormat)
{
    if (LibavVideoCodec::init(width, height, outputFormat) != 0)
        return -1;
    const std::uint32_t w = std::uint32_t(std::min(width, kMaxWidth));
    const std::uint32_t h = std::uint32_t(std::min(height, kMaxHeight));
    // The capacity is one and a half bytes per pixel of the clamped size. For example, 1920x1080
    // gives 3110400, and any size above 2100x1600 stops at 5040000.
    m_inputCapacity = std::uint32_t(w * h * 3u) / 2u;
    m_decodedSinceStart = 0;
    return 0;
}

// Every failure zeroes the warm-up count, so a bad frame starts another run of withheld pictures.
int CDZMxPEGDecoder::fail(const char *message)
{
    std::fputs(message, stderr);
    m_decodedSinceStart = 0;
    return -1;
}

int CDZMxPEGDecoder::decode(MediaFrameData *data)
{
    if (!data || !data->pInputData)
        return fail("CDZMxPEGDecoder::DecodeFrame - pSrcBuffer==NULL.\n");
    const std::uint8_t *in = data->pInputData;
    const std::size_t size = data->inputHeader.dwFrameSize;
    if (size < 4 || in[0] != 0xFF || in[1] != 0xD8 || in[2] != 0xFF || in[3] != 0xE0)
        return fail("CDZMxPEGDecoder::DecodeFrame - !(FFD8FFE0).\n");
    if (!decoder())
        return fail("CDZMxPEGDecoder::DecodeFrame - pLib==NULL.\n");
    // The frame plus two bytes must fit within the capacity, and the output buffer must hold a
    // whole picture.
    if (size < kMinFrameSize || size + 2 > m_inputCapacity || data->outputCapacity < outputBytes(*data))
        return fail("CDZMxPEGDecoder::DecodeFrame - BufferSize error.\n");
    // The search starts at offset 254, so an FF D9 earlier in the frame is not taken as the end; a
    // frame with no marker after that offset fails.
    std::size_t end = kFirstEndMarkerOffset;
    while (end + 1 < size && !(in[end] == 0xFF && in[end + 1] == 0xD9))
        ++end;
    if (end + 1 >= size)
        return fail("CDZMxPEGDecoder::DecodeFrame - FFD9 error.\n");

    // Anything after the first end-of-image marker is not part of the picture.
    if (decoder()->decode(in, end + 2) != 0)
        return fail("CDZMxPEGDecoder::DecodeFrame - CKXPGDecodeFrame() failed.\n");
    // Warm-up frames are still decoded so that the decoder's picture builds up, but nothing is
    // written and the warm-up code is returned.
    if (m_decodedSinceStart < kWarmUpFrames) {
        ++m_decodedSinceStart;
        return wp::media::kDecodeMxPEGWarmUp;
    }
    if (!writePicture(*data))
        return fail("CDZMxPEGDecoder::DecodeFrame - CKXPGDecodeFrame() failed.\n");
    return 0;
}
