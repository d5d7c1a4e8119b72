/*
 * Drives KLAudioQueuePlayer against FakeAudioDevice, whose shared log records queue events,
 * requested formats, enqueued and played buffers, and the threads that played them. The tests
 * cover several behaviours: playback starts at the second queued frame and pauses when drained;
 * the stream format comes from AudioInfo while the output is asked for 16-bit linear PCM; a format
 * change or forced rebuild resets the queue and the frame count. A refused or absent device drops
 * frames until the format changes. The count also stays consistent while callbacks run
 * concurrently. Because played and paused events arrive on the output's thread, checks after them
 * poll through waitFor.
 */
#include "FakeAudioOutput.h"

#include "EventLoop.h"
#include "media/audio/KLAudioQueuePlayer.h"
#include "media/codec/CDZG711Decoder.h"
#include "media/decoder/AudioInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using wp::test::FakeAudioDevice;

namespace {

using Events = std::vector<std::string>;

AudioInfo info(CodecID codec, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits)
{
    AudioInfo i;
    i.codec = codec;
    i.dwSampleRate = rate;
    i.wChannel = channels;
    i.wBitPerSample = bits;
    return i;
}

// kPcm8k and kPcm16k differ only in rate, so switching between them forces a queue rebuild.
const AudioInfo kULaw = info(wp::media::kCodecG711Ulaw, 8000, 1, 8);
const AudioInfo kPcm8k = info(wp::media::kCodecPCM, 8000, 1, 16);
const AudioInfo kPcm16k = info(wp::media::kCodecPCM, 16000, 1, 16);

// The default 160 bytes is 160 µ-law samples, which expand to 320 bytes of 16-bit PCM.
QByteArray frame(char fill, int size = 160)
{
    return QByteArray(size, fill);
}

bool waitFor(const std::function<bool()> &done)
{
    // Polls with a 20-second bound and returns false on timeout, so an ASSERT on it fails instead
    // of hanging.
    return wp::test::spinUntil(done, std::chrono::seconds(20));
}

class AudioQueuePlayerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeAudioDevice> device = std::make_shared<FakeAudioDevice>();
    std::shared_ptr<wp::test::FakeAudioLog> log = device->log;

    bool lastEventIs(const std::string &event) const
    {
        // Reads a snapshot of the events; an empty log never matches.
        const Events events = log->eventList();
        return !events.empty() && events.back() == event;
    }
};

TEST_F(AudioQueuePlayerTest, StartsAtTheSecondFramePausesWhenDrainedAndStartsAgainAtTwo)
{
    KLAudioQueuePlayer player(device);
    // Before any frame there is no queue and the format is the default one.
    EXPECT_FALSE(player.hasOutputQueue());
    EXPECT_EQ(player.format(), AudioStreamFormat{});

    player.pushAudioFrame(frame('\x10'), kULaw);
    EXPECT_TRUE(player.hasOutputQueue());
    EXPECT_EQ(player.frameCount(), 1);
    // The first frame makes the queue ("new") but does not start it.
    EXPECT_EQ(log->eventList(), (Events{"new"}));

    player.pushAudioFrame(frame('\x20'), kULaw);
    // Buffers finish on the output's thread, so the test waits for the pause instead of checking
    // at once.
    ASSERT_TRUE(waitFor([&] { return lastEventIs("pause"); }));
    EXPECT_EQ(player.frameCount(), 0);
    EXPECT_EQ(log->eventList(), (Events{"new", "start", "played", "played", "pause"}));

    // One frame alone does not restart the paused queue; the second does.
    player.pushAudioFrame(frame('\x30'), kULaw);
    EXPECT_EQ(player.frameCount(), 1);
    EXPECT_TRUE(lastEventIs("pause"));
    player.pushAudioFrame(frame('\x40'), kULaw);
    // Both conditions are needed: after the second start, the last event is already "pause" from
    // before until the two new frames have played.
    ASSERT_TRUE(waitFor([&] { return log->playedCount() == 4 && lastEventIs("pause"); }));
    EXPECT_EQ(log->eventList(), (Events{"new", "start", "played", "played", "pause", "start", "played", "played", "pause"}));

    // µ-law reached the output expanded to 16-bit samples, in order, and the
    // buffer-done handler ran on the output's own thread.
    QByteArray expected;
    // Each fill byte expands to one sample repeated 160 times, appended in native byte order, in
    // push order.
    for (const char code : {'\x10', '\x20', '\x30', '\x40'}) {
        for (int i = 0; i < 160; ++i) {
            const std::int16_t sample = CDZG711Decoder::expandULaw(std::uint8_t(code));
            expected.append(reinterpret_cast<const char *>(&sample), sizeof sample);
        }
    }
    EXPECT_EQ(log->playedBytes(), expected);
    // playedOn is written from the output thread, so it is read under the log's lock.
    const std::lock_guard guard(log->lock);
    for (const auto &thread : log->playedOn)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(AudioQueuePlayerTest, FormatsFromAudioInfoAndWhatTheOutputIsAskedFor)
{
    using F = AudioStreamFormat;
    const struct {
        const char *name;
        AudioInfo in;
        std::int32_t formatID;
        std::uint32_t bytesPerFrame;
        bool queued;            // an output queue is made
        std::uint32_t outBits;  // of the linear PCM the output is asked for
    } cases[] = {
        {"mu-law", kULaw, F::kFormatULaw, 1, true, 16},
        {"A-law", info(wp::media::kCodecG711Alaw, 8000, 1, 8), F::kFormatALaw, 1, true, 16},
        {"PCM stereo", info(wp::media::kCodecPCM, 8000, 2, 16), F::kFormatLinearPCM, 4, true, 16},
        {"G.726", info(wp::media::kCodecG726, 8000, 1, 4), F::kFormatG726, 0, false, 0},
        {"unknown", info(0x4, 8000, 1, 16), F::kFormatUnknown, 2, false, 0},
    };
    // bytesPerFrame follows from bits and channels: µ-law 8-bit mono gives 1, 16-bit stereo PCM
    // gives 2*2 = 4, and the unknown 16-bit codec gives 2. G.726 is expected to give 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh device per case keeps each case's requested formats and buffers apart.
        auto fresh = std::make_shared<FakeAudioDevice>();
        KLAudioQueuePlayer player(fresh);
        player.pushAudioFrame(frame('\x55'), c.in);
        const F &format = player.format();
        EXPECT_EQ(format.mFormatID, c.formatID);
        EXPECT_EQ(format.mSampleRate, double(c.in.dwSampleRate));
        EXPECT_EQ(format.mFormatFlags, 12);
        EXPECT_EQ(format.mBytesPerFrame, c.bytesPerFrame);
        EXPECT_EQ(format.mBytesPerPacket, c.bytesPerFrame);
        EXPECT_EQ(format.mFramesPerPacket, 1u);
        EXPECT_EQ(format.mChannelsPerFrame, c.in.wChannel);
        EXPECT_EQ(format.mBitsPerChannel, c.in.wBitPerSample);
        EXPECT_EQ(player.hasOutputQueue(), c.queued);
        const std::lock_guard guard(fresh->log->lock);
        if (c.queued) {
            ASSERT_EQ(fresh->log->formats.size(), 1u);
            EXPECT_EQ(fresh->log->formats[0].mFormatID, F::kFormatLinearPCM);
            EXPECT_EQ(fresh->log->formats[0].mBitsPerChannel, c.outBits);
            // Output frames are 16 bits per channel, so stereo asks for 2*2 = 4 bytes per frame.
            EXPECT_EQ(fresh->log->formats[0].mBytesPerFrame, c.outBits / 8 * c.in.wChannel);
            // The first frame is enqueued even though playback has not started yet.
            EXPECT_EQ(fresh->log->enqueued.size(), 1u);
        } else {
            EXPECT_TRUE(fresh->log->formats.empty()); // nothing can play it: no output is asked
            EXPECT_EQ(player.frameCount(), 0);
        }
    }
}

TEST_F(AudioQueuePlayerTest, RebuildHandsBackQueuedBuffersWithoutTheCountGoingNegative)
{
    KLAudioQueuePlayer player(device);
    // Holding keeps the fake from playing, so both buffers stay queued when the format changes.
    device->setHold(true);
    player.pushAudioFrame(frame('\x01'), kPcm8k);
    player.pushAudioFrame(frame('\x02'), kPcm8k);
    EXPECT_EQ(player.frameCount(), 2);

    // Another rate: the old queue hands its two buffers back, the new one
    // starts counting from zero with this frame.
    player.pushAudioFrame(frame('\x03'), kPcm16k);
    // The count goes from 2 to 1, not to -1: the two handed-back buffers are taken off and the new
    // frame is added.
    EXPECT_EQ(player.frameCount(), 1);
    EXPECT_EQ(player.format().mSampleRate, 16000.0);
    EXPECT_EQ(log->eventList(),
              (Events{"new", "start", "reset", "handed back", "handed back", "pause", "new"}));

    // So the next frame starts the new queue, and everything queued plays.
    player.pushAudioFrame(frame('\x04'), kPcm16k);
    EXPECT_TRUE(lastEventIs("start"));
    device->setHold(false);
    ASSERT_TRUE(waitFor([&] { return lastEventIs("pause"); }));
    EXPECT_EQ(player.frameCount(), 0);
    // Frames 1 and 2 were handed back unplayed, so only 3 and 4 reach the output.
    EXPECT_EQ(log->playedBytes(), frame('\x03') + frame('\x04'));

    // A forced rebuild of the same format makes a new queue too.
    player.pushAudioFrame(frame('\x05'), kPcm16k, true);
    EXPECT_EQ(player.frameCount(), 1);
    const Events events = log->eventList();
    EXPECT_EQ(Events(events.end() - 2, events.end()), (Events{"reset", "new"}));
}

TEST_F(AudioQueuePlayerTest, RefusedOrMissingOutputDropsFramesUntilAnotherFormat)
{
    // With refuse set, the device does not make a queue, so frames are dropped and nothing is
    // counted.
    device->refuse = true;
    KLAudioQueuePlayer player(device);
    player.pushAudioFrame(frame('\x01'), kPcm8k);
    player.pushAudioFrame(frame('\x02'), kPcm8k);
    EXPECT_FALSE(player.hasOutputQueue());
    EXPECT_EQ(player.frameCount(), 0);

    device->refuse = false;
    // The player does not try the device again for a format it already failed on.
    player.pushAudioFrame(frame('\x03'), kPcm8k); // same format: still no queue
    EXPECT_FALSE(player.hasOutputQueue());
    // A different format makes the player ask again, and now it gets a queue.
    player.pushAudioFrame(frame('\x04'), kPcm16k);
    EXPECT_TRUE(player.hasOutputQueue());
    EXPECT_EQ(player.frameCount(), 1);

    // A null device is accepted and every frame is dropped.
    KLAudioQueuePlayer silent(nullptr); // a machine without an audio device
    silent.pushAudioFrame(frame('\x01'), kPcm8k);
    silent.pushAudioFrame(frame('\x02'), kPcm8k);
    EXPECT_FALSE(silent.hasOutputQueue());
    EXPECT_EQ(silent.frameCount(), 0);
}

TEST_F(AudioQueuePlayerTest, CallbacksFromTheAudioThreadWhileFramesArrive)
{
    KLAudioQueuePlayer player(device);
    constexpr int kFrames = 400;
    std::int64_t lowest = 0;
    for (int i = 0; i < kFrames; ++i) {
        // A rebuild now and then, while buffers are being played.
        player.pushAudioFrame(frame(char(i), 64), i % 100 == 99 ? kPcm16k : kPcm8k);
        lowest = std::min(lowest, player.frameCount());
    }
    // Once the output is quiet, the count is exactly what is still queued.
    const auto queued = [&] {
        const std::lock_guard guard(log->lock);
        std::size_t handedBack = 0;
        for (const auto &event : log->events)
            handedBack += event == "handed back";
        return std::int64_t(log->enqueued.size() - log->played.size() - handedBack);
    };
    EXPECT_TRUE(waitFor([&] {
        // The count is taken as settled only when it stays unchanged for 20 ms and also matches
        // the queued total.
        const std::int64_t before = player.frameCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return before == player.frameCount() && before == queued();
    }));
    EXPECT_GE(lowest, 0);
    EXPECT_GE(player.frameCount(), 0);
}

} // namespace
