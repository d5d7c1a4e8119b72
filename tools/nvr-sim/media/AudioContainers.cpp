/*
 * Wraps one raw AAC frame for sending. adtsHeader packs a 7-byte ADTS header from the frame
 * length, the channel count and the sampling rate. cameraAac builds a length-prefixed camera
 * container and puts the format block inside its one extra header word. Both methods are static,
 * and neither keeps state between calls.
 */
#include "media/AudioContainers.h"

#include <cstdint>

namespace {

// Returns the rate's position in the table, for example 44100 gives 4 and 8000 gives 11; any rate
// that is not listed gives 15.
int samplingFrequencyIndex(int rate)
{
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    for (int i = 0; i < 13; ++i)
        if (rates[i] == rate)
            return i;
    return 15;
}

// Appends the low `bytes` bytes of `value`, most significant first; for example, 48000 (0xBB80)
// with 3 bytes appends 0x00, 0xBB, 0x80.
void putBigEndian(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

std::string AudioContainers::adtsHeader(std::size_t mediaLength, int channels, int sampleRate)
{
    // The ADTS frame length counts the 7 header bytes as well as the media, so 200 media bytes
    // give 207.
    const unsigned frameLength = static_cast<unsigned>(mediaLength + 7);
    const unsigned frequency = static_cast<unsigned>(samplingFrequencyIndex(sampleRate));
    const unsigned channelConfig = static_cast<unsigned>(channels) & 7;
    std::string out(7, '\0');
    out[0] = char(0xFF);
    out[1] = char(0xF1); // MPEG-4, layer 0, no CRC
    // The 3-bit channel configuration is split: its top bit ends byte 2 and its low two bits start
    // byte 3.
    out[2] = char((1u << 6) | (frequency << 2) | (channelConfig >> 2)); // profile 1 = AAC LC
    // The 13-bit frame length spans bytes 3 to 5. For 207, byte 3 gets 0 in its low bits, byte 4
    // gets 207 >> 3 = 25, and byte 5 gets (207 & 7) << 5 = 0xE0.
    out[3] = char(((channelConfig & 3) << 6) | ((frameLength >> 11) & 3));
    out[4] = char((frameLength >> 3) & 0xFF);
    out[5] = char(((frameLength & 7) << 5) | 0x1F);
    out[6] = char(0xFC);
    return out;
}

std::string AudioContainers::cameraAac(const std::string &rawFrame, int channels, int sampleRate)
{
    // One extra word (e = 1) holds the format block at 21 (k = 0): rate in
    // bytes 22 to 24, channels in byte 25. The media start at 24 + 4e.
    constexpr int extraWords = 1;
    std::string out;
    // T counts the 16 fixed header bytes, the extra words and the frame, but not the 8 bytes of
    // length and codec. A 300-byte frame gives T = 320 and a 328-byte container.
    putBigEndian(out, static_cast<std::uint32_t>(16 + 4 * extraWords + rawFrame.size()), 4);
    out += "aac ";
    out.append(11, '\0');                    // 8 to 18
    out.push_back(char(extraWords));         // 19
    out.push_back('\0');                     // 20
    out.push_back('\0');                     // 21: k = 0
    putBigEndian(out, static_cast<std::uint32_t>(sampleRate), 3);
    out.push_back(static_cast<char>(channels));
    // Zero-fills bytes 26 and 27, so the frame starts at 24 + 4 * extraWords = 28.
    out.resize(24 + 4 * extraWords, '\0');
    out += rawFrame;
    return out;
}
