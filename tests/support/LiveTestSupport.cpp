/*
 * Builds the JSON scenario the simulator starts from, makes server records that point at the
 * simulator, and posts or clears faults through the simulator's HTTP control paths. StreamRecorder
 * collects every delegate callback from a stream request or manager, on whatever thread it
 * arrives. Each append and each read holds mMutex. Readers get copies, so a test can inspect them
 * while frames keep coming.
 */
#include "LiveTestSupport.h"

#include "service/core/MainThread.h"
#include "service/records/KLNVRServer.h"

#include <httplib.h>

#include <stdexcept>

namespace wp::test {

std::string liveScenario()
{
    // Each camera has exactly one stream, id 1, at kLiveWidth x kLiveHeight and 25 fps. A camera
    // without audio gets a JSON null for its "audio" value.
    const auto camera = [](const char *codec, const nlohmann::json &audio) {
        return nlohmann::json{{"brand", "SimCam"},
                              {"model", "SC-200"},
                              {"ip", "127.0.0.20"},
                              {"port", 80},
                              {"user", "cam"},
                              {"password", "cam-pass"},
                              {"audio", audio},
                              {"streams",
                               {{{"id", 1}, {"codec", codec}, {"width", kLiveWidth}, {"height", kLiveHeight}, {"fps", 25}}}}};
    };
    const auto audio = [](const char *codec, int rate, int channels) {
        return nlohmann::json{{"codec", codec}, {"sample_rate", rate}, {"channels", channels}};
    };
    const nlohmann::json none = nullptr;
    // The position in this array is the channel number that the LiveChannel enum names, so
    // inserting or moving a row changes which camera every later constant points at. "Empty" has
    // no "camera" key at all.
    nlohmann::json channels = {
        {{"name", "Cam H264"}, {"camera", camera("k264", audio("G711", 8000, 1))}},
        {{"name", "Cam MPEG4"}, {"camera", camera("kMP4", none)}},
        {{"name", "Cam JPEG"}, {"camera", camera("kIVG", none)}},
        {{"name", "Cam MxPEG"}, {"camera", camera("kXPG", none)}},
        {{"name", "Cam V6K"}, {"camera", camera("kV6K", none)}},
        {{"name", "Cam A-law"}, {"camera", camera("k264", audio("A711", 8000, 1))}},
        {{"name", "Cam PCM"}, {"camera", camera("k264", audio("PCM", 16000, 2))}},
        {{"name", "Cam AAC"}, {"camera", camera("k264", audio("0AAC", 16000, 1))}},
        {{"name", "Empty"}},
        {{"name", "Cam G726"}, {"camera", camera("k264", audio("G726", 8000, 1))}},
        {{"name", "Cam FAAC"}, {"camera", camera("k264", audio("FAAC", 16000, 1))}},
    };
    // The string "all" grants a right on every channel. The viewer's rights are instead arrays of
    // channel numbers: only 0 for monitor and playback, and an empty array for ptz.
    const nlohmann::json all = "all";
    const nlohmann::json scenario = {
        {"server", {{"name", "Live NVR"}, {"model", "SIM-9"}, {"version", "5.2.0"}, {"build", "20261201"}}},
        {"auth", "basic"},
        {"users",
         {{{"name", "admin"},
           {"password", "admin-pass"},
           {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all}, {"audio", all}}}},
          {{"name", "viewer"},
           {"password", "viewer-pass"},
           {"rights", {{"monitor", nlohmann::json::array({0})}, {"playback", nlohmann::json::array({0})}, {"ptz", nlohmann::json::array()}, {"audio", all}}}}}},
        {"channels", channels},
    };
    return scenario.dump();
}

std::shared_ptr<KLNVRServer> serverFor(const NvrSim &sim, const char *user, const char *password)
{
    // Only a record pointing at the simulator's HTTP port on loopback is made here; nothing
    // connects or logs in until a caller adds it to a service.
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), sim.httpPort(), false);
    server->setUserName(QString::fromUtf8(user), QString::fromUtf8(password));
    return server;
}

void addLiveFault(const NvrSim &sim, const nlohmann::json &fault)
{
    httplib::Client client("127.0.0.1", sim.httpPort());
    const auto result = client.Post("/sim/live-faults", fault.dump(), "application/json");
    // A missing reply and any status other than 200 both throw. A test whose fault setup failed
    // then stops at this call instead of running without the fault.
    if (!result || result->status != 200)
        throw std::runtime_error("the simulator refused the live fault " + fault.dump());
}

void clearAllFaults(const NvrSim &sim)
{
    // Two separate stores are cleared: the per-path faults through the simulator object, and then
    // the live stream faults through their own DELETE. Doing only one leaves the other in place.
    sim.clearFaults();
    httplib::Client client("127.0.0.1", sim.httpPort());
    const auto result = client.Delete("/sim/live-faults");
    if (!result || result->status != 200)
        throw std::runtime_error("the simulator kept its live faults");
}

void StreamRecorder::decodedFrameImage(const QImage &image, const ImageInfo &info)
{
    // Kept for each picture so that tests can check which thread delivered it.
    const bool main = MainThread::isCurrent();
    std::lock_guard lock(mMutex);
    mPictures.push_back({image, info, main});
}

void StreamRecorder::decodedFrameAudio(const QByteArray &audio, const AudioInfo &info)
{
    std::lock_guard lock(mMutex);
    mAudio.emplace_back(audio, info);
}

void StreamRecorder::requestConnectStatusChanged(StreamConnectStatus status)
{
    const bool main = MainThread::isCurrent();
    std::lock_guard lock(mMutex);
    // A steady clock lets tests measure the gaps between statuses without wall-clock jumps.
    mStatuses.push_back({status, std::chrono::steady_clock::now(), main});
}

// Returned as plain ints so a whole sequence can be compared with an expected list in one
// assertion.
std::vector<int> StreamRecorder::statuses() const
{
    std::lock_guard lock(mMutex);
    std::vector<int> out;
    for (const Status &s : mStatuses)
        out.push_back(int(s.status));
    return out;
}

std::vector<StreamRecorder::Status> StreamRecorder::statusRecords() const
{
    std::lock_guard lock(mMutex);
    return mStatuses;
}

std::vector<StreamRecorder::Picture> StreamRecorder::pictures() const
{
    std::lock_guard lock(mMutex);
    return mPictures;
}

std::vector<std::pair<QByteArray, AudioInfo>> StreamRecorder::audio() const
{
    std::lock_guard lock(mMutex);
    return mAudio;
}

std::size_t StreamRecorder::pictureCount() const
{
    std::lock_guard lock(mMutex);
    return mPictures.size();
}

std::size_t StreamRecorder::audioCount() const
{
    std::lock_guard lock(mMutex);
    return mAudio.size();
}

std::size_t StreamRecorder::eventCount() const
{
    std::lock_guard lock(mMutex);
    // All three sizes are read under a single lock, so the sum reflects one moment.
    return mStatuses.size() + mPictures.size() + mAudio.size();
}

bool StreamRecorder::sawStatus(StreamConnectStatus status) const
{
    std::lock_guard lock(mMutex);
    // True if the status was recorded at any point, whatever its position or however many times.
    for (const Status &s : mStatuses)
        if (s.status == status)
            return true;
    return false;
}

} // namespace wp::test
