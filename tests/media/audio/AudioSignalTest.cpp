// The simulator's cameras send a 440 Hz tone at half of full scale in every
// audio codec; what the live road hands to the audio output must carry it.
#include "FakeAudioOutput.h"

#include "EventLoop.h"
#include "LiveTestSupport.h"
#include "NvrSim.h"
#include "ToneFit.h"
#include "media/audio/AudioPcmExpander.h"
#include "media/audio/KLAudioQueuePlayer.h"
#include "media/stream/KLLiveStreamManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wp::test {
namespace {

TEST(AudioSignal, EveryCameraCodecReachesTheOutputAsTheTone)
{
    NvrSim sim(liveScenario());
    const struct {
        LiveChannel channel;
        const char *tag;
        std::size_t frames; // two seconds of it
    } cases[] = {{kH264, "G711", 100},    {kAlawAudio, "A711", 100}, {kG726Audio, "G726", 8},
                 {kPcmAudio, "PCM", 100}, {kAdtsAudio, "0AAC", 32},  {kCameraAacAudio, "FAAC", 32}};

    // All channels at once, in real time, until each has two seconds of audio.
    std::vector<std::unique_ptr<StreamRecorder>> tiles;
    std::vector<std::unique_ptr<KLLiveStreamManager>> managers;
    for (const auto &c : cases) {
        tiles.push_back(std::make_unique<StreamRecorder>());
        managers.push_back(std::make_unique<KLLiveStreamManager>(serverFor(sim), nullptr, c.channel, true, 1));
        managers.back()->setDelegate(tiles.back().get());
        managers.back()->start();
    }
    const bool enough = spinUntil(
        [&] {
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                if (tiles[i]->audioCount() < cases[i].frames)
                    return false;
            }
            return true;
        },
        std::chrono::seconds(90));
    for (auto &manager : managers)
        manager->stop();
    ASSERT_TRUE(enough);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].tag);
        auto device = std::make_shared<FakeAudioDevice>();
        KLAudioQueuePlayer player(device);
        for (const auto &[audio, info] : tiles[i]->audio())
            player.pushAudioFrame(audio, info);

        const std::lock_guard guard(device->log->lock);
        ASSERT_FALSE(device->log->formats.empty());
        const AudioStreamFormat &out = device->log->formats.back();
        EXPECT_EQ(out.mFormatID, AudioStreamFormat::kFormatLinearPCM);
        EXPECT_EQ(out.mBitsPerChannel, 16u);
        QByteArray pcm;
        for (const auto &buffer : device->log->enqueued)
            pcm += buffer;
        const std::vector<double> samples = firstChannel(pcm, int(out.mChannelsPerFrame));
        ASSERT_GE(samples.size(), std::size_t(out.mSampleRate)) << "less than a second of audio";
        // Tenth-of-a-second windows: the simulator's clip starts over every
        // two seconds with a jump in phase. The start is left out, where a
        // decoder may still be priming.
        const std::size_t window = std::size_t(out.mSampleRate / 10);
        std::vector<double> shares, amplitudes;
        for (std::size_t at = samples.size() / 4; at + window <= samples.size(); at += window) {
            const std::vector<double> part(samples.begin() + std::ptrdiff_t(at),
                                           samples.begin() + std::ptrdiff_t(at + window));
            const ToneFit fit = fitTone(part, kToneHz, out.mSampleRate);
            shares.push_back(fit.share);
            amplitudes.push_back(fit.amplitude);
            // Nothing else comes through as strongly: a tone at another pitch does not fit.
            EXPECT_LT(fitTone(part, 1.5 * kToneHz, out.mSampleRate).share, 0.2);
        }
        // A machine too busy to decode in real time makes the live road drop
        // what it cannot take, as it should; each drop breaks the tone in its
        // window. A misread format breaks it in all of them.
        std::sort(shares.begin(), shares.end());
        std::sort(amplitudes.begin(), amplitudes.end());
        EXPECT_GT(shares[shares.size() / 2], 0.95) << "in most windows the tone is the signal";
        EXPECT_NEAR(amplitudes[amplitudes.size() / 2], kToneAmplitude, 0.1 * kToneAmplitude);
    }
}

TEST(AudioSignal, AacFramesTogetherDecodeAsTheyDoOneByOne)
{
    NvrSim sim(liveScenario());
    StreamRecorder tile;
    KLLiveStreamManager manager(serverFor(sim), nullptr, kAdtsAudio, true, 1);
    manager.setDelegate(&tile);
    manager.start();
    const bool enough = spinUntil([&] { return tile.audioCount() >= 20; }, std::chrono::seconds(90));
    manager.stop();
    ASSERT_TRUE(enough);

    // Repeated into one buffer of ADTS frames that decodes to far more than
    // the expander's first output buffer holds.
    std::vector<std::pair<QByteArray, AudioInfo>> frames;
    for (int round = 0; round < 4; ++round) {
        for (const auto &frame : tile.audio())
            frames.push_back(frame);
    }
    AudioPcmExpander oneByOne;
    QByteArray expected;
    for (const auto &[audio, info] : frames) {
        QByteArray pcm;
        AudioInfo pcmInfo;
        ASSERT_TRUE(oneByOne.expand(audio, info, pcm, pcmInfo));
        expected += pcm;
    }
    QByteArray together;
    for (const auto &frame : frames)
        together += frame.first;
    AudioPcmExpander atOnce;
    QByteArray pcm;
    AudioInfo pcmInfo;
    ASSERT_TRUE(atOnce.expand(together, frames.front().second, pcm, pcmInfo));
    EXPECT_GT(pcm.size(), 65536);
    EXPECT_EQ(pcm.size(), expected.size());
    EXPECT_TRUE(pcm == expected);
    EXPECT_EQ(pcmInfo.size, pcm.size());
}

} // namespace
} // namespace wp::test
