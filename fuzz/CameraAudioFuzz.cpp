// The camera audio container conversion and the ADTS header over any bytes:
// no read or write outside the buffers (the sanitizers watch), the output
// never more than the media plus one ADTS header, and every header written
// describes the frame it was asked for.
#include "media/codec/CIPPAudioDecoder.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350, 0, 1};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    // The ADTS header on its own, with the first four bytes as its arguments.
    const std::size_t mediaLength = (std::size_t(data[0]) << 8 | data[1]) % 9000;
    const int channels = data[2] % 9;
    const int rate = kRates[data[3] % std::size(kRates)];
    std::array<std::uint8_t, 7> header{};
    if (CIPPAudioDecoder::addADTSHeader(header.data(), mediaLength, channels, rate)) {
        check(header[0] == 0xFF && (header[1] & 0xF6) == 0xF0);
        const std::size_t frameLength = (std::size_t(header[3] & 3) << 11) | (std::size_t(header[4]) << 3) | (header[5] >> 5);
        check(frameLength == mediaLength + header.size());
    }

    // The container, read as the camera AAC stream (type 8) or as another.
    int type = data[4] & 1 ? 8 : int(data[4]);
    int outChannels = 0, outRate = 0;
    const char *container = reinterpret_cast<const char *>(data + 5);
    const qsizetype length = qsizetype(size - 5);
    const QByteArray converted = CIPPAudioDecoder::covertVivoAudioToStandard(container, length, type, outChannels, outRate);
    check(converted.size() <= length + qsizetype(header.size()));
    return 0;
}
