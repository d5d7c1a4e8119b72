// Decoded audio larger than the front end's first output buffer arrives whole.
#include "EventLoop.h"
#include "media/codec/CDZG711Decoder.h"
#include "media/decoder/DecoderWrapper.h"
#include "media/frame/MediaFrameHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

// Collects each decoded buffer with its info. The mutex is needed because the wrapper calls back
// on its own thread while the test polls audio().
class AudioRecorder : public DecoderWrapperDelegate {
public:
    void decodedFrameAudio(const QByteArray &samples, const AudioInfo &info) override
    {
        const std::lock_guard guard(m_lock);
        m_audio.emplace_back(samples, info);
    }
    std::vector<std::pair<QByteArray, AudioInfo>> audio() const
    {
        const std::lock_guard guard(m_lock);
        // Returns a copy taken under the lock, so the caller can read it without holding the lock.
        return m_audio;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<QByteArray, AudioInfo>> m_audio;
};

// The header is written into a zeroed block of kAudioFrameHeaderSize bytes with the payload
// appended. dwFrameSize counts the payload only, and the audio is always 8000 Hz mono.
QByteArray audioFrame(const char *tag, std::uint16_t bits, const QByteArray &payload)
{
    AudioFrameHeader header;
    std::memcpy(header.szFCC, tag, 4);
    header.dwFrameSize = std::uint32_t(payload.size());
    header.dwSampleRate = 8000;
    header.wBitPerSample = bits;
    header.wChannel = 1;
    QByteArray frame(int(wp::media::kAudioFrameHeaderSize), '\0');
    header.write(frame.data());
    return frame + payload;
}

TEST(DecodedAudioBuffer, GrowsForFramesThatDecodeToMoreThanItHolds)
{
    // i*7 wraps in a char, so the bytes vary over all values and a misplaced stretch of samples
    // would show.
    QByteArray codes(40000, '\0');
    for (int i = 0; i < codes.size(); ++i)
        codes[i] = char(i * 7);
    // The expected sizes follow from the bits per code. G.711 turns each byte into one 16-bit
    // sample: 40000 -> 80000 bytes. G.726 at 2 bits packs four samples per byte: 20000 * 4 * 2 =
    // 160000 bytes.
    const struct {
        const char *name;
        const char *tag;
        std::uint16_t bits;
        int payload;
        qsizetype decoded;
    } cases[] = {
        {"G.711 mu-law, every frame decoded", "G711", 8, 40000, 80000},
        {"G.726 at 16 kbit/s", "G726", 2, 20000, 160000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AudioRecorder recorder;
        DecoderWrapper wrapper(&recorder);
        wrapper.useNativeDecoder(false);
        const QByteArray big = audioFrame(c.tag, c.bits, codes.left(c.payload));
        // A small frame after the big one checks that sizes stay right after the buffer grew.
        // G.711 gives 320 bytes and G.726 gives 160000*160/20000 = 1280 bytes.
        const QByteArray small = audioFrame(c.tag, c.bits, codes.left(160));
        wrapper.PushFrame(big.constData(), std::size_t(big.size()));
        wrapper.PushFrame(small.constData(), std::size_t(small.size()));
        ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.audio().size() == 2; }, std::chrono::seconds(20)));
        const auto audio = recorder.audio();
        EXPECT_EQ(audio[0].first.size(), c.decoded);
        EXPECT_EQ(audio[0].second.size, c.decoded);
        EXPECT_EQ(audio[1].first.size(), c.decoded * 160 / c.payload);
        if (std::strcmp(c.tag, "G711") == 0) {
            for (int i = 0; i < c.payload; i += 997) {
                std::int16_t sample;
                // Samples are native-endian 16-bit, so sample i sits at byte 2*i; every 997th one
                // is compared.
                std::memcpy(&sample, audio[0].first.constData() + 2 * i, sizeof sample);
                EXPECT_EQ(sample, CDZG711Decoder::expandULaw(std::uint8_t(codes[i])));
            }
        }
    }
}

} // namespace
