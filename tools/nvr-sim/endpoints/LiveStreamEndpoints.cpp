// getstream.cgi: a channel's live media stream, and the control endpoint
// that sets up its faults.
#include "endpoints/Endpoints.h"

#include "Router.h"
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

constexpr int defaultWidth = 640;
constexpr int defaultHeight = 360;
constexpr int defaultFps = 25;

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

// A camera without a stream list has one stream of id 1 in the default format.
std::optional<StreamInfo> findStream(const Camera &camera, long long id)
{
    if (camera.streams.empty())
        return id == 1 ? std::optional<StreamInfo>(StreamInfo{1, "k264", defaultWidth, defaultHeight, defaultFps})
                       : std::nullopt;
    for (const StreamInfo &stream : camera.streams)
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
            std::lock_guard guard(mConnections.mLock);
            Counts &counts = mConnections.mCounts[mChannel];
            ++counts.open;
            ++counts.opened;
            counts.withAudio += mAudio ? 1 : 0;
        }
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
        if (!context.user || !context.state.rights.of(*context.user).monitor.allows(static_cast<int>(*channel)))
            return Reply::text(403, "no live view right for this channel\n");
        const std::optional<StreamInfo> stream = findStream(*slot->camera, *streamId);
        if (!stream)
            return Reply::text(404, "no such stream\n");

        LiveStreamSource source;
        source.video = {stream->codec, stream->width > 0 ? stream->width : defaultWidth,
                        stream->height > 0 ? stream->height : defaultHeight,
                        stream->fps > 0 ? stream->fps : defaultFps, static_cast<int>(*channel) + 1};
        if (*audio == 1 && slot->camera->audio)
            source.audio = AudioClipKey{slot->camera->audio->codec, slot->camera->audio->sampleRate,
                                        slot->camera->audio->channels};
        source.name = slot->name;
        const bool withAudio = source.audio.has_value();

        std::shared_ptr<LiveStreamWriter> writer;
        try {
            LiveStreamPlan plan = LiveStreamPlan::fromQuery(context.request);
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
        reply.stream = [writer, connections = mConnections, channel = *channel,
                        withAudio](const Reply::Writer &write) {
            const LiveConnections::Open open(*connections, channel, withAudio);
            writer->run(write);
        };
        return reply;
    }

    Reply addFault(const RequestContext &context)
    {
        try {
            mFaults.add(nlohmann::json::parse(context.request.body));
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
    // Shared with the replies, which may outlive a request's handler.
    const std::shared_ptr<LiveConnections> mConnections = std::make_shared<LiveConnections>();
    MediaClipCache mClips;
    LiveStreamFaultBoard mFaults;
};

} // namespace

void registerLiveStreamEndpoints(Router &router)
{
    using Access = Router::Access;
    // Lives as long as the routes that use it.
    auto streams = std::make_shared<LiveStreams>();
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
