// /sim/ control: how tests look at and steer the simulator.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "media/CameraFormats.h"
#include "media/MediaClipCache.h"

#include <stdexcept>

namespace {

Reply json(int status, const nlohmann::json &value)
{
    return Reply::text(status, value.dump(), "application/json");
}

Reply done() { return json(200, {{"ok", true}}); }

Reply addFault(const RequestContext &context)
{
    try {
        context.state.faults.add(Fault::fromJson(nlohmann::json::parse(context.request.body)));
    } catch (const std::exception &e) {
        return json(400, {{"error", e.what()}});
    }
    return done();
}

// Body: {"name": text, "camera": object or null, "status": {...}}, each optional.
// A new name or camera is announced as "2" on the long poll, a status change as "1".
// A new camera's clips are made before anything changes, as those of the
// scenario's cameras are before the ready line.
Reply changeChannel(const RequestContext &context, MediaClipCache &clips, std::size_t index)
{
    try {
        const auto changes = nlohmann::json::parse(context.request.body);
        if (!changes.is_object())
            return json(400, {{"error", "the body must be an object"}});
        // Everything is read before anything changes, so a refused change changes nothing.
        std::optional<Camera> camera;
        if (changes.contains("camera") && changes["camera"].is_object())
            camera = Camera::fromJson(changes["camera"]);
        const auto name = changes.contains("name") ? std::optional(changes["name"].get<std::string>())
                                                   : std::nullopt;
        const auto status = changes.value("status", nlohmann::json());
        ChannelStatus().apply(status.is_object() ? status : nlohmann::json::object());
        if (camera) {
            const CameraFormats::Clips made = CameraFormats::liveClips(*camera, index);
            clips.prepare(made.video, made.audio);
        }
        ChannelTable &channels = context.state.channels;
        if (status.is_object())
            channels.applyStatus(index, status);
        if (name)
            channels.setName(index, *name);
        if (changes.contains("camera"))
            channels.setCamera(index, std::move(camera));
        if (name || changes.contains("camera"))
            context.state.notify.post({"2"});
        else if (status.is_object())
            context.state.notify.post({"1"});
    } catch (const std::exception &e) {
        return json(400, {{"error", e.what()}});
    }
    return done();
}

// Body: {"event_id", "type", "camera" (from 1), "level", "msg", "seq_num",
// "announce"}; the event happens now and is announced as "1" unless
// "announce" is false. With "seq_num" it is sent again under that earlier
// number, the earlier entry staying in the log.
Reply addEvent(const RequestContext &context)
{
    long long seqNum = 0;
    bool announce = true;
    try {
        const auto body = nlohmann::json::parse(context.request.body);
        if (!body.is_object())
            return json(400, {{"error", "the body must be an object"}});
        EventSpec event;
        event.eventId = body.value("event_id", 1LL);
        event.type = body.value("type", "Motion");
        event.camera = body.value("camera", 1);
        event.level = body.value("level", 1);
        event.message = body.value("msg", "");
        announce = body.value("announce", true);
        if (body.contains("seq_num")) {
            seqNum = body.at("seq_num").get<long long>();
            if (!context.state.events.repeat(seqNum, std::move(event)))
                return json(404, {{"error", "no event has that seq_num yet"}});
        } else {
            seqNum = context.state.events.append(std::move(event));
        }
    } catch (const std::exception &e) {
        return json(400, {{"error", e.what()}});
    }
    if (announce)
        context.state.notify.post({"1"});
    return json(200, {{"ok", true}, {"seq_num", seqNum}});
}

// Body: {"user": name, "monitor", "playback", "ptz", "audio"}, the kinds
// optional, each "all" or a list of channels; announced as "1" (a status
// change, which the permissions are read with).
Reply changeRights(const RequestContext &context)
{
    try {
        auto changes = nlohmann::json::parse(context.request.body);
        if (!changes.is_object() || !changes.contains("user"))
            return json(400, {{"error", "the body must be an object with \"user\""}});
        const std::string user = changes.at("user").get<std::string>();
        changes.erase("user");
        if (!context.state.rights.change(user, changes))
            return json(404, {{"error", "no such user"}});
    } catch (const std::exception &e) {
        return json(400, {{"error", e.what()}});
    }
    context.state.notify.post({"1"});
    return done();
}

// Body: {"lines": ["1", "1", ...]}, written to every open long poll as one chunk.
Reply pushNotify(const RequestContext &context)
{
    std::vector<std::string> lines;
    try {
        const auto body = nlohmann::json::parse(context.request.body);
        for (const auto &line : body.at("lines"))
            lines.push_back(line.get<std::string>());
    } catch (const std::exception &e) {
        return json(400, {{"error", e.what()}});
    }
    context.state.notify.post(lines);
    return done();
}

} // namespace

void registerControlEndpoints(Router &router, std::size_t channelCount, MediaClipCache &clips)
{
    using Access = Router::Access;
    router.add("GET", "/sim/log", Access::Control,
               [](const RequestContext &context) { return json(200, context.state.log.toJson()); });
    router.add("POST", "/sim/log/clear", Access::Control, [](const RequestContext &context) {
        context.state.log.clear();
        return done();
    });
    router.add("GET", "/sim/camera-pages/log", Access::Control,
               [](const RequestContext &context) { return json(200, context.state.cameraPageLog.toJson()); });
    router.add("POST", "/sim/faults", Access::Control, addFault);
    router.add("DELETE", "/sim/faults", Access::Control, [](const RequestContext &context) {
        context.state.faults.clear();
        context.state.held.release();
        return done();
    });
    router.add("POST", "/sim/faults/release", Access::Control, [](const RequestContext &context) {
        context.state.held.release();
        return done();
    });
    router.add("GET", "/sim/faults/held", Access::Control, [](const RequestContext &context) {
        return json(200, {{"held", context.state.held.count()}});
    });
    for (std::size_t i = 0; i < channelCount; ++i) {
        router.add("POST", "/sim/channels/" + std::to_string(i), Access::Control,
                   [i, &clips](const RequestContext &context) { return changeChannel(context, clips, i); });
    }
    router.add("POST", "/sim/events", Access::Control, addEvent);
    router.add("POST", "/sim/rights", Access::Control, changeRights);
    router.add("POST", "/sim/notify", Access::Control, pushNotify);
    router.add("POST", "/sim/notify/close", Access::Control, [](const RequestContext &context) {
        context.state.notify.closeAll();
        return done();
    });
    router.add("GET", "/sim/notify", Access::Control, [](const RequestContext &context) {
        return json(200, {{"open", context.state.notify.openCount()}});
    });
}
