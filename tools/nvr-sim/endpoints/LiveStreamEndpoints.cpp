// getstream.cgi: a channel's live media stream, and the control endpoint
// that sets up its faults.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "media/CameraFormats.h"
#include "media/LiveStreamFaultBoard.h"
#include "media/LiveStreamWriter.h"
#include "media/MediaClipCache.h"

#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// Unlike wire::integerParam this refuses negative values, so ch=-1, stream_id=-1 or audio=-1 is
// reported as a malformed number; an empty value fails in from_chars and gives nullopt.
std::optional<long long> numberParam(const httplib::Request &request, const char *name)
{
    if (!request.has_param(name))
        return std::nullopt;
    const std::string text = request.get_param_value(name);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Returns the first of the camera's streams whose id matches; a camera listing no such id yields
// nullopt, which getStream answers with 404.
std::optional<StreamInfo> findStream(const Camera &camera, long long id)
{
    for (const StreamInfo &stream : CameraFormats::streams(camera))
        if (stream.id == id)
            return stream;
    return std::nullopt;
}

// Per channel: the stream replies being written now (and of them, those
// that carry audio), and how many began since the start (or the last clear).
class LiveConnections {
public:
    // Counts one reply for as long as it lives.
    class Open {
    public:
        // `audio`: the reply carries the camera's audio.
        Open(LiveConnections &connections, long long channel, bool audio)
            : mConnections(connections), mChannel(channel), mAudio(audio)
        {
            // Holds mLock while counting; a channel seen for the first time gets a zeroed Counts
            // from the map before the increments.
            std::lock_guard guard(mConnections.mLock);
            Counts &counts = mConnections.mCounts[mChannel];
            ++counts.open;
            ++counts.opened;
            counts.withAudio += mAudio ? 1 : 0;
        }
        // Only the live counts go down; opened keeps counting every reply ever begun until
        // clearOpened resets it.
        ~Open()
        {
            std::lock_guard guard(mConnections.mLock);
            Counts &counts = mConnections.mCounts[mChannel];
            --counts.open;
            counts.withAudio -= mAudio ? 1 : 0;
        }
        Open(const Open &) = delete;
        Open &operator=(const Open &) = delete;

    private:
        LiveConnections &mConnections;
        const long long mChannel;
        const bool mAudio;
    };

    // Channel numbers become string keys because JSON object keys are strings, e.g.
    // {"open":{"2":1},...} for one reply on channel 2.
    nlohmann::json toJson() const
    {
        std::lock_guard guard(mLock);
        nlohmann::json open = nlohmann::json::object(), opened = nlohmann::json::object(),
                       withAudio = nlohmann::json::object();
        for (const auto &[channel, counts] : mCounts) {
            open[std::to_string(channel)] = counts.open;
            opened[std::to_string(channel)] = counts.opened;
            withAudio[std::to_string(channel)] = counts.withAudio;
        }
        return {{"open", open}, {"opened", opened}, {"with_audio", withAudio}};
    }

    // Leaves open and withAudio alone, since they track replies still running; channels stay in
    // the map with zero opened.
    void clearOpened()
    {
        std::lock_guard guard(mLock);
        for (auto &entry : mCounts)
            entry.second.opened = 0;
    }

private:
    struct Counts {
        int open = 0;
        int opened = 0;
        int withAudio = 0; // of the open ones
    };
    mutable std::mutex mLock;
    std::map<long long, Counts> mCounts;
};

class LiveStreams {
public:
    explicit LiveStreams(MediaClipCache &clips) : mClips(clips) {}

    // Checks run in a fixed order, each with its own status: bad numbers 400, empty channel 404,
    // missing monitor right 403, unknown stream id 404.
    Reply getStream(const RequestContext &context)
    {
        const auto channel = numberParam(context.request, "ch");
        const auto streamId = numberParam(context.request, "stream_id");
        const auto audio = numberParam(context.request, "audio");
        if (!channel || !streamId || !audio)
            return Reply::text(400, "ch, stream_id and audio must be non-negative numbers\n");
        const std::optional<Channel> slot = context.state.channels.at(static_cast<std::size_t>(*channel));
        if (!slot || !slot->camera)
            return Reply::text(404, "no camera on this channel\n");
        // A request without a user is refused like one whose monitor rights exclude the channel.
        if (!context.user || !context.state.rights.of(*context.user).monitor.allows(static_cast<int>(*channel)))
            return Reply::text(403, "no live view right for this channel\n");
        const std::optional<StreamInfo> stream = findStream(*slot->camera, *streamId);
        if (!stream)
            return Reply::text(404, "no such stream\n");

        LiveStreamSource source;
        source.video = CameraFormats::video(*stream, static_cast<std::size_t>(*channel));
        // Only audio=1 adds the camera's audio; audio=0 or any other value such as 2 sends video
        // alone.
        if (*audio == 1)
            source.audio = CameraFormats::audio(*slot->camera);
        source.name = slot->name;
        const bool withAudio = source.audio.has_value();

        std::shared_ptr<LiveStreamWriter> writer;
        try {
            LiveStreamPlan plan = LiveStreamPlan::fromQuery(context.request);
            // A fault the board gives for this channel is applied on top of the plan read from the
            // query.
            if (const auto fault = mFaults.take(*channel))
                plan.apply(*fault);
            writer = std::make_shared<LiveStreamWriter>(mClips, context.state.stop, std::move(source), plan);
        } catch (const std::invalid_argument &e) {
            return Reply::text(400, std::string(e.what()) + "\n");
        } catch (const std::exception &e) {
            return Reply::text(500, std::string(e.what()) + "\n");
        }
        Reply reply;
        reply.contentType = "application/octet-stream";
        // The lambda holds its own copies of the writer and the connections pointer, so both stay
        // alive while the reply is written, whatever becomes of this handler.
        reply.stream = [writer, connections = mConnections, channel = *channel,
                        withAudio](const Reply::Writer &write) {
            // The Open guard spans exactly the writer's run, so the connection counts cover only
            // replies being written now.
            const LiveConnections::Open open(*connections, channel, withAudio);
            writer->run(write);
        };
        return reply;
    }

    Reply addFault(const RequestContext &context)
    {
        try {
            // A body that is not JSON throws here and is answered 400 in the same JSON error form
            // as the other control endpoints.
            const auto fault = nlohmann::json::parse(context.request.body);
            // Refuses a fault it cannot read before the board has it.
            prepareResizedClips(fault, context.state.channels.snapshot());
            mFaults.add(fault);
        } catch (const std::exception &e) {
            return Reply::text(400, nlohmann::json({{"error", e.what()}}).dump(), "application/json");
        }
        return Reply::text(200, R"({"ok":true})", "application/json");
    }

    Reply clearFaults()
    {
        mFaults.clear();
        return Reply::text(200, R"({"ok":true})", "application/json");
    }

    Reply connections() const { return Reply::text(200, mConnections->toJson().dump(), "application/json"); }

    Reply clearConnections()
    {
        mConnections->clearOpened();
        return Reply::text(200, R"({"ok":true})", "application/json");
    }

private:
    // A stream that changes size sends a clip of the other size too: it is
    // made before the fault is confirmed, so the stream does not wait for it.
    // Throws what reading the fault throws.
    void prepareResizedClips(const nlohmann::json &fault, const std::vector<Channel> &channels)
    {
        if (!fault.is_object())
            throw std::invalid_argument("a live stream fault is a JSON object");
        LiveStreamPlan plan;
        plan.apply(fault);
        // A negative resizeAfterFrames means the plan never resizes, so no extra clips are needed.
        if (plan.resizeAfterFrames < 0)
            return;
        // Without a channel field only is -1 and every channel with a camera is prepared; with
        // channel 2 only index 2 is.
        const long long only = fault.value("channel", -1LL);
        std::vector<VideoClipKey> resized;
        for (std::size_t index = 0; index < channels.size(); ++index) {
            if ((only >= 0 && index != static_cast<std::size_t>(only)) || !channels[index].camera)
                continue;
            for (const StreamInfo &stream : CameraFormats::streams(*channels[index].camera)) {
                // Each of the camera's streams gets a key equal to its normal video key except for
                // the fault's resized width and height.
                VideoClipKey key = CameraFormats::video(stream, index);
                key.width = plan.resizeWidth;
                key.height = plan.resizeHeight;
                resized.push_back(key);
            }
        }
        // All resized keys go in one call with an empty audio list.
        mClips.prepare(resized, {});
    }

    // Shared with the replies, which may outlive a request's handler.
    const std::shared_ptr<LiveConnections> mConnections = std::make_shared<LiveConnections>();
    // Referenced, not owned: the cache must outlive this object.
    MediaClipCache &mClips;
    // Faults added through /sim/live-faults are kept here and cleared by DELETE; getStream asks it
    // for one per request.
    LiveStreamFaultBoard mFaults;
};

} // namespace

void registerLiveStreamEndpoints(Router &router, MediaClipCache &clips)
{
    using Access = Router::Access;
    // Lives as long as the routes that use it.
    auto streams = std::make_shared<LiveStreams>(clips);
    // The stream route needs an authenticated user; the four /sim routes below need control access
    // and all reach the same LiveStreams object.
    router.add("GET", "/cgi-bin/getstream.cgi", Access::Authenticated,
               [streams](const RequestContext &context) { return streams->getStream(context); });
    router.add("POST", "/sim/live-faults", Access::Control,
               [streams](const RequestContext &context) { return streams->addFault(context); });
    router.add("DELETE", "/sim/live-faults", Access::Control,
               [streams](const RequestContext &) { return streams->clearFaults(); });
    router.add("GET", "/sim/live/connections", Access::Control,
               [streams](const RequestContext &) { return streams->connections(); });
    router.add("POST", "/sim/live/connections/clear", Access::Control,
               [streams](const RequestContext &) { return streams->clearConnections(); });
}
