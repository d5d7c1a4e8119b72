#pragma once

#include "NvrSim.h"
#include "media/stream/KLLiveStreamManagerDelegate.h"
#include "media/stream/KLNVRGetStreamRequestDelegate.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class KLNVRServer;

namespace wp::test {

// Channels of the live scenario: one camera per video codec, then cameras
// with audio (G.711 mu-law on the H.264 one), an empty slot and two more
// audio cameras. Every
// picture is 176 x 144 at 25 frames a second.
enum LiveChannel {
    kH264 = 0,
    kMpeg4 = 1,
    kJpeg = 2,
    kMxPEG = 3,
    kV6K = 4,
    kAlawAudio = 5,
    kPcmAudio = 6,
    kAdtsAudio = 7,
    kEmptySlot = 8,
    kG726Audio = 9,
    kCameraAacAudio = 10,
};
inline constexpr int kLiveWidth = 176;
inline constexpr int kLiveHeight = 144;

// Users admin/admin-pass (everything) and viewer/viewer-pass (live view of
// channel 0 only).
std::string liveScenario();
std::shared_ptr<KLNVRServer> serverFor(const NvrSim &sim, const char *user = "admin",
                                       const char *password = "admin-pass");

// One simulator of the live scenario for all the tests of a suite.
class LiveSimSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = new NvrSim(liveScenario()); }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }

    static inline NvrSim *sim = nullptr;
};

// Posts a live stream fault (see the simulator's /sim/live-faults).
void addLiveFault(const NvrSim &sim, const nlohmann::json &fault);
// Removes every live stream fault and every per-path fault.
void clearAllFaults(const NvrSim &sim);

// Records everything a stream request or manager reports, from any thread.
class StreamRecorder : public KLNVRGetStreamRequestDelegate, public KLLiveStreamManagerDelegate {
public:
    struct Picture {
        QImage image;
        ImageInfo info;
        bool onMainThread;
    };
    struct Status {
        StreamConnectStatus status;
        std::chrono::steady_clock::time_point at;
        bool onMainThread;
    };

    void decodedFrameImage(const QImage &image, const ImageInfo &info) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override;
    void requestConnectStatusChanged(StreamConnectStatus status) override;

    std::vector<int> statuses() const;
    std::vector<Status> statusRecords() const;
    std::vector<Picture> pictures() const;
    std::vector<std::pair<QByteArray, AudioInfo>> audio() const;
    std::size_t pictureCount() const;
    std::size_t audioCount() const;
    std::size_t eventCount() const;   // statuses, pictures and audio
    bool sawStatus(StreamConnectStatus status) const;

private:
    mutable std::mutex mMutex;
    std::vector<Status> mStatuses;
    std::vector<Picture> mPictures;
    std::vector<std::pair<QByteArray, AudioInfo>> mAudio;
};

} // namespace wp::test
