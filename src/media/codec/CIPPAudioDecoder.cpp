/*
 * Picks and drives the audio codec for each incoming frame. decode reads the codec ID, channels,
 * rate and bits from the frame header; when any of them differs from the recorded values, it drops
 * the current codec, builds a new one with makeCodec and initialises it before decoding. The
 * codec's result is folded into 0 or -1. covertVivoAudioToStandard and addADTSHeader turn
 * container audio into plain media bytes, wrapping AAC in a seven-byte ADTS header for the AAC
 * decoder.
 */
#include "media/codec/CIPPAudioDecoder.h"

#include "media/codec/CDZG711Decoder.h"
#include "media/codec/CDZG726Decoder.h"
#include "media/codec/CDZKAACDecoder.h"
#include "media/codec/CDZPCMDecoder.h"
#include "media/codec/MediaFrameData.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kAdtsHeaderSize = 7;
constexpr std::size_t kMaxAdtsFrameLength = 0x1FFF; // 13 bits

// Reads a big-endian 32-bit value.
std::uint32_t be32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Returns the ADTS sampling frequency index; any rate not listed yields 0.
int samplingFrequencyIndex(int sampleRate)
{
    switch (sampleRate) {
    case 88200: return 1;
    case 64000: return 2;
    case 48000: return 3;
    case 44100: return 4;
    case 32000: return 5;
    case 24000: return 6;
    case 22050: return 7;
    case 16000: return 8;
    case 12000: return 9;
    case 11025: return 10;
    case 8000: return 11;
    default: return 0;
    }
}

// Where the media bytes of a container lie, cut to the data actually there.
bool mediaRange(std::uint32_t total, std::size_t extraWords, std::size_t start, std::size_t length,
                std::size_t &mediaStart, std::size_t &mediaLength)
{
    // total is the container's announced size. Sixteen bytes plus four per extra word are taken
    // off, and the rest is cut to the bytes present after start. For example, total 100 with one
    // extra word leaves 80; with start 28 and 60 bytes present, 32 are returned.
    const std::uint64_t announced = std::uint64_t(total);
    const std::uint64_t overhead = 16 + 4 * std::uint64_t(extraWords);
    if (announced <= overhead || start >= length)
        return false;
    mediaStart = start;
    mediaLength = std::size_t(std::min<std::uint64_t>(announced - overhead, length - start));
    return true;
}

// Returns an empty array when addADTSHeader refuses the length, so callers test isEmpty to detect
// failure.
QByteArray withAdtsHeader(const char *media, std::size_t length, int channels, int sampleRate)
{
    QByteArray out(qsizetype(length + kAdtsHeaderSize), Qt::Uninitialized);
    if (!CIPPAudioDecoder::addADTSHeader(reinterpret_cast<std::uint8_t *>(out.data()), length, channels,
                                         sampleRate))
        return {};
    std::memcpy(out.data() + kAdtsHeaderSize, media, length);
    return out;
}

} // namespace

CIPPAudioDecoder::~CIPPAudioDecoder() = default;

// Both AAC IDs share one decoder class, which keeps the ID it was made for. Any other ID gives
// null, and decode then fails every frame of that format.
std::unique_ptr<KBaseAudioCodec> CIPPAudioDecoder::makeCodec(CodecID id)
{
    switch (id) {
    case wp::media::kCodecG711Ulaw: return std::make_unique<CDZG711Decoder>(true);
    case wp::media::kCodecG711Alaw: return std::make_unique<CDZG711Decoder>(false);
    case wp::media::kCodecG726: return std::make_unique<CDZG726Decoder>();
    case wp::media::kCodecPCM: return std::make_unique<CDZPCMDecoder>();
    case wp::media::kCodecCameraAAC:
    case wp::media::kCodecAAC: return std::make_unique<CDZKAACDecoder>(id);
    default: return nullptr;
    }
}

// Frames with no codec, no bytes or no channels never force a reset. After reset m_codecId is
// kCodecNone, so the first valid frame always triggers setup.
bool CIPPAudioDecoder::isNeedReset(const AudioFrameHeader &header) const
{
    const CodecID id = wp::media::audioHolderCodecID(header);
    if (id == wp::media::kCodecNone || header.dwFrameSize == 0 || header.wChannel == 0)
        return false;
    return id != m_codecId || header.wChannel != m_channels || int(header.dwSampleRate) != m_sampleRate
        || header.wBitPerSample != m_bitsPerSample;
}

void CIPPAudioDecoder::reset()
{
    m_codec.reset();
    m_codecId = wp::media::kCodecNone;
    m_channels = 0;
    m_sampleRate = 0;
    m_bitsPerSample = 0;
    m_initialised = false;
}

int CIPPAudioDecoder::decode(MediaFrameData *data)
{
    if (!data)
        return -1;
    const AudioFrameHeader &in = data->inputHeader;
    const CodecID id = wp::media::audioHolderCodecID(in);
    if (id == wp::media::kCodecNone || in.dwFrameSize == 0 || in.wChannel == 0)
        return -1;
    // A change in any of the four header fields replaces the codec, so codec state is never
    // carried across formats.
    if (isNeedReset(in)) {
        reset();
        m_codec = makeCodec(id);
        if (m_codec)
            m_codec->init(in.wChannel, int(in.dwSampleRate), in.wBitPerSample);
        // Counted as running whatever init said: a codec that could not be
        // set up fails its frames until the format changes.
        m_initialised = true;
        m_codecId = id;
        m_channels = in.wChannel;
        m_sampleRate = int(in.dwSampleRate);
        m_bitsPerSample = in.wBitPerSample;
    }
    if (!m_initialised || !m_codec)
        return -1;
    // Codec-specific codes, such as the AAC decoder's libav errors, are not passed on.
    return m_codec->decode(data) == 0 ? 0 : -1;
}

// type is read as well as written: when the bytes carry no known tag, a caller-supplied
// kCodecCameraAAC selects the camera AAC path. The first four bytes are a big-endian total size
// and the next four a codec tag. Every failure returns an empty array and leaves the
// out-parameters untouched; unrecognised data comes back as an unchanged copy.
QByteArray CIPPAudioDecoder::covertVivoAudioToStandard(const char *data, qsizetype length, int &type,
                                                       int &channels, int &sampleRate)
{
    if (!data || length <= 0)
        return {};
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    const std::size_t size = std::size_t(length);
    const std::uint32_t total = size >= 4 ? be32(bytes) : 0;
    const bool hasCodec = size >= 8;
    std::size_t start = 0, media = 0;

    // Byte 19 counts extra 4-byte words after a 24-byte header. Byte 21 counts two-byte units
    // before a block whose bytes 1 to 3 hold a big-endian rate and byte 4 the channel count. For
    // example, bytes[21] = 2 puts the rate at 26 to 28 and the channels at 29.
    if (hasCodec && std::memcmp(data + 4, "aac ", 4) == 0) {
        if (size < 22)
            return {};
        const std::size_t words = bytes[19];
        const std::size_t format = 21 + 2 * std::size_t(bytes[21]);
        if (format + 5 > size || !mediaRange(total, words, 24 + 4 * words, size, start, media))
            return {};
        const int rate = int((std::uint32_t(bytes[format + 1]) << 16) | (std::uint32_t(bytes[format + 2]) << 8)
                             | bytes[format + 3]);
        const int count = bytes[format + 4];
        QByteArray out = withAdtsHeader(data + start, media, count, rate);
        if (!out.isEmpty()) {
            type = wp::media::kCodecAAC;
            channels = count;
            sampleRate = rate;
        }
        return out;
    }
    // Tag 7221 gives type 32 and 729A gives 16, chosen from the tag's last two characters. The
    // media starts after 20 bytes plus four per extra word and is returned without a header.
    if (hasCodec && (std::memcmp(data + 4, "7221", 4) == 0 || std::memcmp(data + 4, "729A", 4) == 0)) {
        if (size < 20)
            return {};
        const std::size_t words = bytes[19];
        if (!mediaRange(total, words, 20 + 4 * words, size, start, media))
            return {};
        type = data[6] == '2' && data[7] == '1' ? 32 : 16;
        return QByteArray(data + start, qsizetype(media));
    }
    // Camera AAC has a four-byte prefix and no format of its own here; it is wrapped as
    // two-channel 16000 Hz and relabelled kCodecAAC.
    if (type == wp::media::kCodecCameraAAC) {
        if (size <= 4)
            return {};
        QByteArray out = withAdtsHeader(data + 4, size - 4, 2, 16000);
        if (!out.isEmpty()) {
            type = wp::media::kCodecAAC;
            channels = 2;
            sampleRate = 16000;
        }
        return out;
    }
    return QByteArray(data, length);
}

bool CIPPAudioDecoder::addADTSHeader(std::uint8_t *out, std::size_t mediaLength, int channels, int sampleRate)
{
    // The 13-bit frame length counts the header, so media longer than 8184 bytes is refused.
    if (!out || mediaLength + kAdtsHeaderSize > kMaxAdtsFrameLength)
        return false;
    const unsigned frameLength = unsigned(mediaLength + kAdtsHeaderSize);
    const unsigned profile = 1; // AAC LC, written as object type - 1
    const unsigned frequency = unsigned(samplingFrequencyIndex(sampleRate));
    // Channel counts outside 1 to 7 are written as configuration 0.
    const unsigned channelConfig = channels >= 1 && channels <= 7 ? unsigned(channels) : 0;
    out[0] = 0xFF;
    out[1] = 0xF1; // sync, MPEG-4, layer 0, no CRC
    // For example, 100 media bytes, 2 channels and 16000 Hz give frame length 107 and frequency
    // index 8, so the header bytes are FF F1 60 80 0D 7F FC.
    out[2] = std::uint8_t((profile << 6) | (frequency << 2) | (channelConfig >> 2));
    out[3] = std::uint8_t(((channelConfig & 3) << 6) | (frameLength >> 11));
    out[4] = std::uint8_t((frameLength >> 3) & 0xFF);
    out[5] = std::uint8_t(((frameLength & 7) << 5) | 0x1F);
    out[6] = 0xFC; // buffer fullness 0x7FF, one raw data block
    return true;
}
