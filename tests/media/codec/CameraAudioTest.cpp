#include "media/codec/CIPPAudioDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

QByteArray adts(std::size_t length, int channels, int rate)
{
    std::array<std::uint8_t, 7> out{};
    if (!CIPPAudioDecoder::addADTSHeader(out.data(), length, channels, rate))
        return {};
    return QByteArray(reinterpret_cast<const char *>(out.data()), 7);
}

// A camera audio container: T, the inner codec, e words of extra header and,
// at 21 + 2k, the format block; the media bytes follow where the codec puts them.
QByteArray container(const char *codec, std::uint32_t total, int words, int k, int rate, int channels,
                     std::size_t mediaOffset, const QByteArray &media)
{
    QByteArray c(int(mediaOffset), '\0');
    c[0] = char(total >> 24);
    c[1] = char(total >> 16);
    c[2] = char(total >> 8);
    c[3] = char(total);
    c.replace(4, 4, codec);
    c[19] = char(words);
    if (c.size() > 21)
        c[21] = char(k);
    const int format = 21 + 2 * k;
    if (format + 5 <= c.size()) {
        c[format + 1] = char(rate >> 16);
        c[format + 2] = char(rate >> 8);
        c[format + 3] = char(rate);
        c[format + 4] = char(channels);
    }
    return c + media;
}

struct Converted {
    QByteArray data;
    int type = 8;
    int channels = 0;
    int rate = 0;
};

Converted convert(const QByteArray &in)
{
    Converted r;
    r.data = CIPPAudioDecoder::covertVivoAudioToStandard(in.constData(), in.size(), r.type, r.channels, r.rate);
    return r;
}

} // namespace

TEST(AdtsHeader, ByteTable)
{
    struct Case {
        std::size_t length;
        int channels;
        int rate;
        const char *bytes;
    };
    const Case cases[] = {
        {200, 2, 44100, "fff1508019fffc"},
        {92, 1, 16000, "fff160400c7ffc"},
        {200, 2, 96000, "fff1408019fffc"}, // unknown rate: index 0
        {0, 8, 8000, "fff16c0000fffc"},    // channel count beyond 7: configuration 0
        {8184, 1, 8000, "fff16c43fffffc"}, // the longest frame the 13 bits can carry
    };
    for (const Case &c : cases)
        EXPECT_EQ(adts(c.length, c.channels, c.rate).toHex(), QByteArray(c.bytes)) << c.length << " " << c.rate;
    EXPECT_TRUE(adts(8185, 1, 8000).isEmpty());
}

TEST(CameraAudioConversion, Containers)
{
    const QByteArray media92(92, 'm');
    {
        // "aac " with e = 2, k = 0, 16 kHz mono, T = 116: 92 media bytes from 32.
        const auto r = convert(container("aac ", 116, 2, 0, 16000, 1, 32, media92));
        EXPECT_EQ(r.data, adts(92, 1, 16000) + media92);
        EXPECT_EQ(r.data.size(), 99);
        EXPECT_EQ(r.type, 64);
        EXPECT_EQ(r.channels, 1);
        EXPECT_EQ(r.rate, 16000);
    }
    {
        // The same container ending where T says (4 + T bytes): the media
        // length T - 16 - 4e would reach 4 bytes past it, so it is cut there.
        const auto r = convert(container("aac ", 116, 2, 0, 16000, 1, 32, media92.left(88)));
        EXPECT_EQ(r.data, adts(88, 1, 16000) + media92.left(88));
    }
    {
        // "7221": the media bytes from 20 + 4e, no header.
        const auto r = convert(container("7221", 16 + 4 * 3 + 40, 3, 0, 0, 0, 32, QByteArray(40, 's')));
        EXPECT_EQ(r.data, QByteArray(40, 's'));
        EXPECT_EQ(r.type, 32);
    }
    {
        // An unknown inner codec: the first 4 bytes go, an ADTS header for
        // stereo 16 kHz comes in front.
        const QByteArray raw = hex("0000000a") + QByteArray("xyzwrawaac");
        const auto r = convert(raw);
        EXPECT_EQ(r.data, adts(10, 2, 16000) + raw.mid(4));
        EXPECT_EQ(r.data.size(), raw.size() + 3);
        EXPECT_EQ(r.type, 64);
    }
}

TEST(CameraAudioConversion, FieldsPointingOutsideTheDataGiveNothing)
{
    const QByteArray cases[] = {
        hex("0000"),                                            // shorter than T
        container("aac ", 116, 2, 0, 16000, 1, 32, {}).left(21), // no format block
        container("aac ", 116, 2, 200, 16000, 1, 32, {}),        // format block beyond the data
        container("aac ", 116, 60, 0, 16000, 1, 32, {}),         // media start beyond the data
        container("aac ", 10, 2, 0, 16000, 1, 32, QByteArray(8, 'm')), // T shorter than its own header
        container("7221", 200, 50, 0, 0, 0, 20, {}),             // media start beyond the data
    };
    for (const QByteArray &c : cases)
        EXPECT_TRUE(convert(c).data.isEmpty()) << c.toHex().constData();
}

TEST(CameraAudioConversion, StreamsConvertAtTheSameTime)
{
    const QByteArray in = container("aac ", 116, 2, 0, 16000, 1, 32, QByteArray(92, 'm'));
    std::atomic<int> empty{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (convert(in).data.size() != 99)
                    ++empty;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(empty.load(), 0);
}
