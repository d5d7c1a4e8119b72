// getstream.cgi: a channel's live media stream, and the control endpoint
// that sets up its faults.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "media/LiveStreamFaultBoard.h"
#include "media/LiveStreamWriter.h"
#include "media/MediaClipCache.h"

#include <charconv>
#include <memory>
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
        if (!context.user || !context.user->rights.monitor.allows(static_cast<int>(*channel)))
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
        reply.stream = [writer](const Reply::Writer &write) { writer->run(write); };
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

private:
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
}
