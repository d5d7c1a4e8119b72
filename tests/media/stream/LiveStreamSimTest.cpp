// The simulator's live stream as a peer: its answers and its frame timing,
// read straight off the wire.
#include "LiveTestSupport.h"
#include "NvrSim.h"
#include "media/codec/CIPPAudioDecoder.h"
#include "media/codec/CodecID.h"
#include "media/frame/MediaFrameHeader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace wp::test {
namespace {

// Tests talk HTTP to the simulator directly through httplib, with no client request class in
// between.
class LiveStreamSimTest : public LiveSimSuite {};

TEST_F(LiveStreamSimTest, RefusesWhatItCannotServe)
{
    // The expected codes cover a wrong password, a viewer account refused channel 1, an empty and
    // a nonexistent channel, an unknown stream id and a missing stream_id.
    const struct {
        const char *target;
        const char *user;
        const char *password;
        int status;
    } cases[] = {
        {"/cgi-bin/getstream.cgi?ch=0&stream_id=1&audio=0", "admin", "wrong", 401},
        {"/cgi-bin/getstream.cgi?ch=1&stream_id=1&audio=0", "viewer", "viewer-pass", 403},
        {"/cgi-bin/getstream.cgi?ch=8&stream_id=1&audio=0", "admin", "admin-pass", 404},  // empty slot
        {"/cgi-bin/getstream.cgi?ch=99&stream_id=1&audio=0", "admin", "admin-pass", 404}, // no such slot
        {"/cgi-bin/getstream.cgi?ch=0&stream_id=7&audio=0", "admin", "admin-pass", 404},  // no such stream
        {"/cgi-bin/getstream.cgi?ch=0&audio=0", "admin", "admin-pass", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        // A fresh client per case, so no connection or auth state carries over.
        httplib::Client client("127.0.0.1", sim->httpPort());
        client.set_basic_auth(c.user, c.password);
        const auto result = client.Get(c.target);
        // A null result means no HTTP reply at all, and the status check below would then read
        // nothing.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
}

// Reads frames of an unpaced stream (with audio) until `count` video frames.
struct WireFrame {
    // Filled as a full audio header only for audio frames; for video only the VideoFrameHeader
    // part is read.
    AudioFrameHeader header;
    QByteArray audio; // an audio frame's media data
    // When the frame was fully buffered; used by the pacing test.
    std::chrono::steady_clock::time_point arrived;
};

// Buffers the body in pending and cuts whole frames off its front. The video header is parsed
// first to learn totalLength, and the loop waits for more data while either the header or the
// whole frame is incomplete. Returning false from the content receiver once videoCount video
// frames are in cancels the download, so Get returns with the frames collected so far.
std::vector<WireFrame> readFrames(int port, const std::string &target, std::size_t videoCount)
{
    httplib::Client client("127.0.0.1", port);
    client.set_basic_auth("admin", "admin-pass");
    std::string pending;
    std::vector<WireFrame> frames;
    std::size_t videos = 0;
    client.Get(target, [&](const char *data, std::size_t size) {
        pending.append(data, size);
        for (;;) {
            AudioFrameHeader header;
            if (!header.VideoFrameHeader::read(pending.data(), pending.size()))
                return true;
            const std::uint64_t total = header.totalLength();
            if (pending.size() < total)
                return true;
            QByteArray audio;
            if (header.isAudio()) {
                header.read(pending.data(), pending.size());
                // Audio media follows the 64-byte header, so a frame with a total of 224 bytes
                // carries 160 media bytes.
                audio = QByteArray(pending.data() + 64, qsizetype(total - 64));
            }
            frames.push_back({header, audio, std::chrono::steady_clock::now()});
            // Removing the consumed frame puts the next one at offset 0 for the next pass.
            pending.erase(0, std::size_t(total));
            if (!header.isAudio() && ++videos == videoCount)
                return false;
        }
    });
    return frames;
}

TEST_F(LiveStreamSimTest, FramesCarryAdvancingTimesAndInterleavedAudio)
{
    // sim_unpaced=1 makes 60 video frames arrive quickly; audio=1 interleaves audio frames among
    // them.
    const auto frames = readFrames(sim->httpPort(), "/cgi-bin/getstream.cgi?ch=0&stream_id=1&audio=1&sim_unpaced=1", 60);
    std::vector<AudioFrameHeader> video, audio;
    for (const auto &frame : frames)
        (frame.header.isAudio() ? audio : video).push_back(frame.header);
    ASSERT_EQ(video.size(), 60u);
    EXPECT_TRUE(video.front().isKeyFrame());
    // Video times step by exactly 40 ms a frame: frame 10 is 400 ms after frame 0.
    for (std::size_t i = 1; i < video.size(); ++i)
        EXPECT_EQ(video[i].llTime - video[0].llTime, std::int64_t(i) * 40) << i;
    // A key frame every second of the loop.
    EXPECT_TRUE(video[25].isKeyFrame());
    EXPECT_TRUE(video[50].isKeyFrame());
    EXPECT_EQ(video[1].osdName(), QStringLiteral("Cam H264"));

    // 20 ms of G.711 per frame: about 2.4 s of audio for 2.4 s of video.
    EXPECT_NEAR(double(audio.size()), 60 * 40 / 20.0, 4);
    ASSERT_FALSE(audio.empty());
    EXPECT_TRUE(audio[0].tagIs("G711"));
    EXPECT_EQ(audio[0].dwSampleRate, 8000u);
    EXPECT_EQ(audio[0].wChannel, 1);
    // dwFrameSize minus dwReserved leaves 160 media bytes, 20 ms of 8000 one-byte samples a
    // second.
    EXPECT_EQ(audio[0].dwFrameSize - audio[0].dwReserved, 160u);
}

TEST_F(LiveStreamSimTest, AudioFramesOfEveryCameraCodec)
{
    const struct {
        LiveChannel channel;
        const char *tag;
        std::uint32_t rate;
        std::uint16_t channels;
        std::uint16_t bits;
        int size; // media bytes per frame; 0: varies
    } cases[] = {
        {kH264, "G711", 8000, 1, 8, 160},         {kAlawAudio, "A711", 8000, 1, 8, 160},
        {kPcmAudio, "PCM", 16000, 2, 16, 1280},   {kG726Audio, "G726", 8000, 1, 4, 1024},
        {kAdtsAudio, "0AAC", 16000, 1, 16, 0},    {kCameraAacAudio, "FAAC", 16000, 1, 16, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        // Only 30 video frames are read; the audio frames among them must number at least two.
        const auto frames = readFrames(sim->httpPort(),
                                       "/cgi-bin/getstream.cgi?stream_id=1&audio=1&sim_unpaced=1&ch="
                                           + std::to_string(c.channel), 30);
        std::vector<WireFrame> audio;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(audio),
                     [](const WireFrame &f) { return f.header.isAudio(); });
        ASSERT_GE(audio.size(), 2u);
        for (const auto &frame : audio) {
            // Each audio frame's four-character tag, rate, channels and bits must match; the size
            // is checked only where the case fixes one.
            EXPECT_EQ(QByteArray(frame.header.szFCC, 4), QByteArray(c.tag, 4));
            EXPECT_EQ(frame.header.dwSampleRate, c.rate);
            EXPECT_EQ(frame.header.wChannel, c.channels);
            EXPECT_EQ(frame.header.wBitPerSample, c.bits);
            if (c.size) {
                EXPECT_EQ(frame.audio.size(), c.size);
            }
        }
        // The second audio frame is the sample for the content checks.
        const QByteArray &media = audio[1].audio;
        if (c.channel == kAdtsAudio) { // sync word, then frame_length = the whole frame
            ASSERT_GT(media.size(), 7);
            EXPECT_EQ(quint8(media[0]), 0xFF);
            // The mask keeps the sync nibble and the two layer bits, which must be 0; the ID and
            // protection bits are left free.
            EXPECT_EQ(quint8(media[1]) & 0xF6, 0xF0);
            // frame_length is 13 bits spread over three bytes: the low 2 bits of byte 3, all of
            // byte 4 and the top 3 bits of byte 5. Bytes 0x00, 0x20, 0x40 give 0 | 256 | 2 = 258.
            const int length = ((quint8(media[3]) & 3) << 11) | (quint8(media[4]) << 3) | (quint8(media[5]) >> 5);
            EXPECT_EQ(length, media.size());
        }
        if (c.channel == kCameraAacAudio) { // the client's own reading of the container
            // type goes in as the camera AAC codec and is compared after the call; channels and
            // rate start at 0 and are expected to be filled in.
            int type = wp::media::kCodecCameraAAC, channels = 0, rate = 0;
            const QByteArray adts = CIPPAudioDecoder::covertVivoAudioToStandard(media.constData(), media.size(),
                                                                               type, channels, rate);
            EXPECT_EQ(type, wp::media::kCodecAAC);
            EXPECT_EQ(rate, 16000);
            EXPECT_EQ(channels, 1);
            // The output is 28 bytes shorter plus a 7-byte ADTS header, so 228 bytes in gives 207
            // out.
            EXPECT_EQ(adts.size(), media.size() - 28 + 7);
        }
    }
}

TEST_F(LiveStreamSimTest, PacesInRealTimeByDefault)
{
    // Without sim_unpaced the simulator's default pacing applies; 13 frames give 12 intervals.
    const auto frames = readFrames(sim->httpPort(), "/cgi-bin/getstream.cgi?ch=1&stream_id=1&audio=0", 13);
    ASSERT_EQ(frames.size(), 13u);
    const double seconds = std::chrono::duration<double>(frames.back().arrived - frames.front().arrived).count();
    EXPECT_GT(seconds, 0.40); // 12 intervals of 40 ms
    // The upper bound goes through scaledSeconds, so slower builds get more room.
    EXPECT_LT(seconds, scaledSeconds(2.0));
}

} // namespace
} // namespace wp::test
