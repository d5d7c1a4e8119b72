#include "media/codec/CDZH264Decoder.h"

#include "media/codec/MediaFrameData.h"

#include <cstdio>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

// More than any set of parameter sets: a stream that sends only such units
// is not kept growing.
constexpr std::size_t kMaxHeldParameterSets = 64 * 1024;

// Whether the bytes hold a coded slice (NAL unit types 1 to 5). Bytes
// without any start code are left for the decoder to judge.
bool holdsPicture(const std::uint8_t *data, std::size_t size)
{
    bool sawStartCode = false;
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        sawStartCode = true;
        const int type = data[i + 3] & 0x1f;
        if (type >= 1 && type <= 5)
            return true;
        i += 2;
    }
    return !sawStartCode;
}

} // namespace

CDZH264Decoder::CDZH264Decoder()
    : LibavVideoCodec(AV_CODEC_ID_H264, wp::media::kCodecH264)
{
}

void CDZH264Decoder::reset()
{
    LibavVideoCodec::reset();
    m_heldParameterSets.clear();
}

int CDZH264Decoder::decode(MediaFrameData *data)
{
    if (!data || !data->pInputData || !decoder())
        return -1;
    const std::uint8_t *input = data->pInputData;
    const std::size_t size = data->inputHeader.dwFrameSize;
    // Cameras may send parameter sets apart from the picture: that is "needs
    // more data", not a failure. libavcodec keeps what it was given, so the
    // picture's bytes are never fed twice.
    if (!holdsPicture(input, size)) {
        if (m_heldParameterSets.size() + size > kMaxHeldParameterSets)
            m_heldParameterSets.clear();
        m_heldParameterSets.insert(m_heldParameterSets.end(), input, input + size);
        return wp::media::kDecodeNeedMoreData;
    }
    int result = 0;
    if (m_heldParameterSets.empty()) {
        result = decodeInput(*data);
    } else {
        m_heldParameterSets.insert(m_heldParameterSets.end(), input, input + size);
        result = decoder()->decode(m_heldParameterSets.data(), m_heldParameterSets.size());
        m_heldParameterSets.clear();
    }
    if (result == 0 && !writePicture(*data))
        result = -1;
    if (result != 0 && result != wp::media::kDecodeNeedMoreData)
        std::fprintf(stderr, "CDZH264Decoder::DecodeFrame failed: %d\n", result);
    return result;
}
