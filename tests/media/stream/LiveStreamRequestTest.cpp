/*
 * Drives KLNVRGetStreamRequest against the simulator through each live channel and injected fault,
 * and records every delegate callback in a StreamRecorder. Each test builds a request on
 * serverFor(*sim) and sets a recorder as delegate before start(). It then spins the event loop
 * until the recorder holds enough, and stops. Faults are put on the simulator before a request
 * starts, and SetUp removes them first. The stop checks compare a recorder's event count before
 * and after queued main-thread work runs, so no callback may land after stop or destruction.
 */
#include "EventLoop.h"
#include "LiveTestSupport.h"
#include "NvrSim.h"
#include "media/codec/CodecID.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLNVRGetStreamRequest.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

using Status = StreamConnectStatus;

class LiveStreamRequestTest : public LiveSimSuite {
protected:
    void SetUp() override
    {
        // Every test starts with no faults on the simulator, whatever an earlier test added.
        clearAllFaults(*sim);
    }

    // Builds a request for the channel with 1 as the third argument, as the other tests do, wires
    // it to the fixture's recorder and starts it. The delegate and the audio flag are set before
    // start(), so the first callbacks and the request URL already reflect them.
    std::unique_ptr<KLNVRGetStreamRequest> startRequest(int channel, bool audio = false)
    {
        auto request = std::make_unique<KLNVRGetStreamRequest>(serverFor(*sim), channel, 1);
        request->setDelegate(&recorder);
        request->EnableAudio(audio);
        request->start();
        return request;
    }

    // Used by the tests that go through startRequest; tests that build their own requests use
    // local recorders, so each case starts from an empty record.
    StreamRecorder recorder;
};

// A decoded test pattern has its bright sliding bar and its darker gradient.
bool looksLikeThePattern(const QImage &image)
{
    // Samples every second pixel along the middle row. A gap of more than 60 gray levels between
    // the darkest and brightest sample passes: a gradient from 40 to 200 gives 160 and passes,
    // while a flat 128 gives 0 and fails.
    int darkest = 255, brightest = 0;
    for (int x = 0; x < image.width(); x += 2) {
        const int gray = qGray(image.pixel(x, image.height() / 2));
        darkest = std::min(darkest, gray);
        brightest = std::max(brightest, gray);
    }
    return brightest - darkest > 60;
}

TEST_F(LiveStreamRequestTest, EveryVideoCodecDecodesIntoPicturesWithTheirInfo)
{
    // One channel per camera codec; the V6K channel is expected to report H.264 as its codec.
    const struct {
        LiveChannel channel;
        CodecID codec;
        const char *name;
    } cases[] = {
        {kH264, wp::media::kCodecH264, "Cam H264"},  {kMpeg4, wp::media::kCodecMpeg4, "Cam MPEG4"},
        {kJpeg, wp::media::kCodecJpeg, "Cam JPEG"},  {kMxPEG, wp::media::kCodecMxPEG, "Cam MxPEG"},
        {kV6K, wp::media::kCodecH264, "Cam V6K"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StreamRecorder pictures;
        auto request = std::make_unique<KLNVRGetStreamRequest>(serverFor(*sim), c.channel, 1);
        request->setDelegate(&pictures);
        // Taken before start, so the last picture's llTime can be checked against wall-clock time
        // within 20 s either way.
        const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
        request->start();
        ASSERT_TRUE(spinUntil([&] { return pictures.pictureCount() >= 3; }, 15s));
        request->stop();

        const auto last = pictures.pictures().back();
        EXPECT_EQ(last.image.size(), QSize(kLiveWidth, kLiveHeight));
        EXPECT_EQ(last.image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(looksLikeThePattern(last.image));
        EXPECT_EQ(last.info.codec, c.codec);
        EXPECT_EQ(last.info.dwWidth, std::uint32_t(kLiveWidth));
        EXPECT_EQ(last.info.dwHeight, std::uint32_t(kLiveHeight));
        EXPECT_EQ(last.info.name, QString::fromUtf8(c.name));
        EXPECT_NEAR(double(last.info.llTime), double(startedMs), 20000.0);
        EXPECT_FALSE(last.info.timeStamp.isEmpty());
        const auto statuses = pictures.statuses();
        // The first three statuses must be 0, 1, 2 in that order, and stop must leave 0 as the
        // last one.
        EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 3), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(statuses.back(), 0);
    }
}

TEST_F(LiveStreamRequestTest, StatusSequences)
{
    // Each case puts either a fault on the live frames through addLiveFault or a fault on the HTTP
    // path through sim->addFault, and lists every status expected before stop. A refused login
    // ends after 1, without the 2 that the other cases reach.
    const struct {
        const char *name;
        nlohmann::json liveFault; // null: none
        nlohmann::json pathFault; // null: none
        std::vector<int> expected;
    } cases[] = {
        {"end of reply", {{"end_after", 3}}, nullptr, {0, 1, 2, 5}},
        {"bad frame length", {{"bad_length_after", 2}}, nullptr, {0, 1, 2, 4}},
        {"frame size 0", {{"zero_size_after", 2}}, nullptr, {0, 1, 2, 4}},
        {"refused credentials", nullptr, {{"path", "/cgi-bin/getstream.cgi"}, {"status", 401}}, {0, 1, 5}},
        {"connection dropped", nullptr, {{"path", "/cgi-bin/getstream.cgi"}, {"drop_after_bytes", 300}}, {0, 1, 2, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case because SetUp runs once for the whole test, not once per loop pass.
        clearAllFaults(*sim);
        if (!c.liveFault.is_null())
            addLiveFault(*sim, c.liveFault);
        if (!c.pathFault.is_null())
            sim->addFault(c.pathFault);
        StreamRecorder statuses;
        auto request = std::make_unique<KLNVRGetStreamRequest>(serverFor(*sim), kH264, 1);
        request->setDelegate(&statuses);
        request->start();
        request->start(); // running: nothing more
        ASSERT_TRUE(spinUntil([&] { return statuses.statuses().size() >= c.expected.size(); }));
        // Nothing marks the client having read on past a bad frame: a status
        // that should not come gets a moment.
        spinFor(200ms);
        EXPECT_EQ(statuses.statuses(), c.expected);
        request->stop();
        // stop() still adds 0 after a stream that already ended on its own, as in the cases ending
        // in 5.
        EXPECT_EQ(statuses.statuses().back(), 0);
    }
}

TEST_F(LiveStreamRequestTest, AStreamThatFallsSilentEndsTenSecondsAfterItsLastByte)
{
    // The one check of the client's default time-out in real time; shorter
    // limits are tested on the HTTP layer.
    using Clock = std::chrono::steady_clock;
    // Pauses the reply once, after 5000 bytes, for 12 s. That is longer than the ten-second
    // time-out, so the client gives up before the data resume.
    sim->addFault({{"path", "/cgi-bin/getstream.cgi"}, {"pause_after_bytes", 5000}, {"pause_ms", 12000}, {"times", 1}});
    // Before the request starts, so before its last byte: however late the
    // end is heard, it is heard ten seconds after this at the least.
    const Clock::time_point started = Clock::now();
    auto request = startRequest(kH264);
    // A stall that ended before the time-out would bring pictures again and
    // no end at all.
    ASSERT_TRUE(spinUntil([&] { return recorder.sawStatus(Status::RequestEnded); }, 20s));
    // Pictures before the pause show that the stall hit a running stream, not one that never
    // started.
    EXPECT_GT(recorder.pictureCount(), 0u);
    const auto records = recorder.statusRecords();
    // Uses the first RequestEnded record; its `at` time minus started must be at least 10.0 s.
    const auto ended = std::find_if(records.begin(), records.end(),
                                    [](const auto &r) { return r.status == Status::RequestEnded; });
    ASSERT_NE(ended, records.end());
    EXPECT_GE(std::chrono::duration<double>(ended->at - started).count(), 10.0);
    request->stop();
}

TEST_F(LiveStreamRequestTest, StopAndRestartReportTheirStatusesAndNothingAfterStop)
{
    auto request = startRequest(kH264);
    ASSERT_TRUE(spinUntil([&] { return recorder.pictureCount() >= 1; }));
    // After the first three statuses, restart() is expected to add 0, 0, 1, 2, seven statuses in
    // all.
    request->restart();
    ASSERT_TRUE(spinUntil([&] { return recorder.pictureCount() >= 2 && recorder.statuses().size() >= 7; }));
    EXPECT_EQ(recorder.statuses(), (std::vector<int>{0, 1, 2, 0, 0, 1, 2}));
    request->stop();
    // The stop returned once no callback of the request ran any more; what
    // it had queued for the main thread runs now.
    const std::size_t afterStop = recorder.eventCount();
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(recorder.eventCount(), afterStop);
    EXPECT_EQ(recorder.statuses().back(), 0);

    // A stopped request starts again with 0 and 1, and its data come.
    request->start();
    // Eight statuses exist after stop (the seven plus stop's 0), so indices 8 to 10 hold the new
    // start's sequence.
    ASSERT_TRUE(spinUntil([&] { return recorder.statuses().size() >= 11; }));
    const auto statuses = recorder.statuses();
    EXPECT_EQ(std::vector<int>(statuses.begin() + 8, statuses.end()), (std::vector<int>{0, 1, 2}));
}

TEST_F(LiveStreamRequestTest, OneByteChunksGiveTheSamePictures)
{
    // Runs one MPEG-4 request and returns its first five images. With oneByte the simulator is
    // told to send the stream once in 1-byte chunks, so every frame reaches the client split
    // across many reads.
    const auto firstPictures = [&](bool oneByte) {
        if (oneByte)
            addLiveFault(*sim, {{"chunk", 1}, {"times", 1}});
        StreamRecorder pictures;
        auto request = std::make_unique<KLNVRGetStreamRequest>(serverFor(*sim), kMpeg4, 1);
        request->setDelegate(&pictures);
        request->start();
        EXPECT_TRUE(spinUntil([&] { return pictures.pictureCount() >= 5; }, 20s));
        request->stop();
        std::vector<QImage> images;
        for (const auto &picture : pictures.pictures())
            images.push_back(picture.image);
        // Trimmed to five, so a run that delivered more before stop still gives lists of equal
        // length.
        images.resize(std::min<std::size_t>(images.size(), 5));
        return images;
    };
    const auto whole = firstPictures(false);
    const auto bytes = firstPictures(true);
    ASSERT_EQ(whole.size(), 5u);
    ASSERT_EQ(bytes.size(), 5u);
    // QImage::operator== compares pixels, so chunking must not change any decoded picture.
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_TRUE(whole[i] == bytes[i]) << "picture " << i;
}

TEST_F(LiveStreamRequestTest, PicturesKeepComingThroughASizeChange)
{
    // A second of the first size, and more in a slower build: pictures still
    // waiting for the decoder when the size changes are dropped with the old
    // size, so the decoder must have shown one before.
    addLiveFault(*sim, {{"resize_after", 25 * kTimeScale}, {"resize_to", {320, 240}}, {"times", 1}});
    auto request = startRequest(kH264);
    // Counts pictures of the new 320x240 size; three of them show the decoder got past the change.
    const auto bigOnes = [&] {
        const auto pictures = recorder.pictures();
        return std::count_if(pictures.begin(), pictures.end(),
                             [](const auto &p) { return p.image.size() == QSize(320, 240); });
    };
    ASSERT_TRUE(spinUntil([&] { return bigOnes() >= 3; }, 15s));
    request->stop();
    const auto pictures = recorder.pictures();
    // The first picture must still have the original size, so the stream was caught before the
    // change.
    EXPECT_EQ(pictures.front().image.size(), QSize(kLiveWidth, kLiveHeight));
    for (const auto &picture : pictures) {
        // Each picture's info must carry the same size as its image, on both sides of the change.
        EXPECT_EQ(picture.image.size(), QSize(int(picture.info.dwWidth), int(picture.info.dwHeight)));
        EXPECT_TRUE(looksLikeThePattern(picture.image));
    }
    EXPECT_FALSE(recorder.sawStatus(Status::StreamError));
}

TEST_F(LiveStreamRequestTest, AudioIsPassedOnOnlyWhenEnabled)
{
    // The H.264 channel carries G.711 µ-law; each other channel carries one audio codec with its
    // own rate and channel count.
    const struct {
        LiveChannel channel;
        CodecID codec;
        std::uint32_t rate;
        std::uint16_t channels;
    } cases[] = {
        {kH264, wp::media::kCodecG711Ulaw, 8000, 1},
        {kAlawAudio, wp::media::kCodecG711Alaw, 8000, 1},
        {kPcmAudio, wp::media::kCodecPCM, 16000, 2},
        {kAdtsAudio, wp::media::kCodecAAC, 16000, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel);
        for (const bool enabled : {true, false}) {
            StreamRecorder heard;
            auto request = std::make_unique<KLNVRGetStreamRequest>(serverFor(*sim), c.channel, 1);
            request->setDelegate(&heard);
            request->EnableAudio(enabled);
            // The audio flag shows in the URL before start, as its last query item.
            EXPECT_TRUE(request->streamUrl().toString().endsWith(enabled ? "&audio=1" : "&audio=0"));
            request->start();
            // When audio is off, the test still waits for five pictures, so audio would have had
            // time to arrive if it were passed on.
            ASSERT_TRUE(spinUntil([&] { return heard.pictureCount() >= 5 && (!enabled || heard.audioCount() >= 5); }));
            request->stop();
            if (!enabled) {
                EXPECT_EQ(heard.audioCount(), 0u);
                continue;
            }
            const auto [data, info] = heard.audio().back();
            EXPECT_EQ(info.codec, c.codec);
            EXPECT_EQ(info.dwSampleRate, c.rate);
            EXPECT_EQ(info.wChannel, c.channels);
            // info.size must match the byte count actually handed over.
            EXPECT_EQ(info.size, data.size());
            // 0xFF followed by a high nibble of 0xF forms the 12-bit ADTS sync word, so AAC is
            // handed on in ADTS form.
            if (c.codec == wp::media::kCodecAAC) { // ADTS sync word
                EXPECT_TRUE(data.size() > 7 && quint8(data[0]) == 0xFF && (quint8(data[1]) & 0xF0) == 0xF0);
            }
        }
    }
}

TEST_F(LiveStreamRequestTest, NothingIsReportedAfterStopOrDestruction)
{
    // Unpaced sending floods the client with frames, so callbacks are likely still queued at the
    // moment of stop or destruction.
    addLiveFault(*sim, {{"unpaced", true}});
    // reset() destroys the request; destruction is expected to report the same final 0 as stop().
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        StreamRecorder flood;
        auto request = std::make_unique<KLNVRGetStreamRequest>(serverFor(*sim), kH264, 1);
        request->setDelegate(&flood);
        request->start();
        ASSERT_TRUE(spinUntil([&] { return flood.pictureCount() >= 20; }));
        if (destroy)
            request.reset();
        else
            request->stop();
        const std::size_t atStop = flood.eventCount();
        EXPECT_EQ(flood.statuses().back(), 0);
        ASSERT_TRUE(spinUntilQueuedWorkRan());
        // The count taken right after the stop or destruction must not grow once
        // spinUntilQueuedWorkRan has drained the main thread's queue.
        EXPECT_EQ(flood.eventCount(), atStop);
    }
}

} // namespace
} // namespace wp::test
