// What a login reads first: the server's parameters and init information,
// and param.cgi with its channel connections, user permissions and camera
// removal.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "WireText.h"

namespace {

// Result codes of param.cgi.
constexpr int paramOk = 0;
// Answered when the slot exists but holds no camera, both when listing a connection and when
// removing one.
constexpr int paramNoCamera = -10031;
constexpr int paramBadRequest = -1;

// The key=value line format has no escaping; a line break would start a new key.
std::string lineValue(const std::string &text)
{
    // Only the line breaks are dropped and the other characters are kept, so a name like
    // "Lobby\r\nx=1" goes out as "Lobbyx=1" and cannot add a line of its own.
    std::string out = text;
    std::erase_if(out, [](char c) { return c == '\r' || c == '\n'; });
    return out;
}

// "-" marks a slot without a camera driver, anything else one with.
std::string channelSetting(const std::vector<Channel> &channels)
{
    // There is one character per slot, in table order. For example, three slots with cameras in
    // the first and third give "1-1".
    std::string setting;
    for (const auto &channel : channels)
        setting += channel.camera ? '1' : '-';
    return setting;
}

// Every line comes from one snapshot, so channel_no, the chN.name lines and channel_setting
// describe the same slots. The names here are keyed from 0 (ch0.name, ch1.name, ...).
Reply getParam(const RequestContext &context)
{
    const ServerInfo &server = context.state.scenario.server;
    const auto channels = context.state.channels.snapshot();
    std::string body = "server_name=" + lineValue(server.name) + "\n" + "model_name="
                       + lineValue(server.model) + "\n" + "system_version=" + lineValue(server.version)
                       + "\n" + "build_number=" + lineValue(server.build) + "\n"
                       + "channel_no=" + std::to_string(channels.size()) + "\n";
    for (std::size_t i = 0; i < channels.size(); ++i)
        body += "ch" + std::to_string(i) + ".name=" + lineValue(channels[i].name) + "\n";
    body += "channel_setting=" + channelSetting(channels) + "\n";
    return Reply::text(200, std::move(body));
}

// This carries the same facts as getParam in a different layout. Channels are numbered from 1
// here, and camera presence is written as 1 or 0 instead of 1 or "-".
Reply getInitInfo(const RequestContext &context)
{
    const ServerInfo &server = context.state.scenario.server;
    const auto channels = context.state.channels.snapshot();
    std::string body = "server name=" + lineValue(server.name) + "\n" + "model="
                       + lineValue(server.model) + "\n" + "version=" + lineValue(server.version)
                       + "\n" + "build=" + lineValue(server.build) + "\n"
                       + "channel number=" + std::to_string(channels.size()) + "\n";
    body += "//----------\n";
    for (std::size_t i = 0; i < channels.size(); ++i) {
        body += "channel " + std::to_string(i + 1) + " name=" + lineValue(channels[i].name) + "\n";
        body += "channel " + std::to_string(i + 1) + " camera=" + (channels[i].camera ? "1" : "0") + "\n";
    }
    body += "----------//\n";
    return Reply::text(200, std::move(body));
}

// The return code always comes first. The elements are appended as given, so callers pass text
// already built with wire::element.
Reply paramReply(int code, const std::string &elements = {})
{
    return Reply::text(200,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<param>"
                           + wire::element("return", code) + elements + "</param>\n",
                       "text/xml");
}

// The slot a query names in "channel_id", or nullopt when it names none.
std::optional<std::size_t> slotParam(const RequestContext &context)
{
    // A missing id, a negative id, or one at or past the table size gives nullopt. With four
    // slots, 3 is accepted and 4 is not.
    const auto id = wire::integerParam(context.request, "channel_id");
    if (!id || *id < 0 || static_cast<std::size_t>(*id) >= context.state.channels.size())
        return std::nullopt;
    return static_cast<std::size_t>(*id);
}

Reply channelConnection(const RequestContext &context)
{
    const auto slot = slotParam(context);
    if (!slot)
        return paramReply(paramBadRequest);
    // An empty slot and a slot without a camera both answer paramNoCamera, the same as a slot that
    // passed the range check but holds no camera.
    const auto channel = context.state.channels.at(*slot);
    if (!channel || !channel->camera)
        return paramReply(paramNoCamera);
    const Camera &camera = *channel->camera;
    return paramReply(paramOk, wire::element("channel_id", static_cast<long long>(*slot))
                                   + wire::element("brand", camera.brand)
                                   + wire::element("model", camera.model)
                                   + wire::element("umsid", camera.umsid)
                                   + wire::element("ipaddress", camera.ip)
                                   + wire::element("port", camera.port)
                                   + wire::element("wan_ipaddress", camera.wanIp)
                                   + wire::element("wan_port", camera.wanPort)
                                   + wire::element("user_name", camera.user)
                                   + wire::element("password", camera.password));
}

Reply userAuthentication(const RequestContext &context)
{
    // An unknown or missing username answers paramBadRequest, not a code of its own.
    const User *user = context.state.scenario.findUser(context.request.get_param_value("username"));
    if (!user)
        return paramReply(paramBadRequest);
    const std::size_t count = context.state.channels.size();
    const UserRights rights = context.state.rights.of(*user);
    // Each of the four rights is written as digits over the current slot count, so every string
    // matches the channel table in length.
    return paramReply(paramOk, wire::element("monitor_auth", wire::rightsDigits(&rights.monitor, count))
                                   + wire::element("playback_auth", wire::rightsDigits(&rights.playback, count))
                                   + wire::element("ptz_auth", wire::rightsDigits(&rights.ptz, count))
                                   + wire::element("audio_auth", wire::rightsDigits(&rights.audio, count)));
}

Reply removeCamera(const RequestContext &context)
{
    const auto slot = slotParam(context);
    if (!slot)
        return paramReply(paramBadRequest);
    // The range check in slotParam and the removal are separate calls on the table, so NoSuchSlot
    // is still answered here.
    switch (context.state.channels.removeCamera(*slot)) {
    case ChannelTable::Removal::NoSuchSlot: return paramReply(paramBadRequest);
    case ChannelTable::Removal::NoCamera: return paramReply(paramNoCamera);
    case ChannelTable::Removal::Removed: break;
    }
    // "2" is the notify.cgi line for changed channels, so open long polls learn of the removal. It
    // is posted only after a camera was actually removed.
    context.state.notify.post({"2"});
    return paramReply(paramOk);
}

Reply param(const RequestContext &context)
{
    // Any other pair of action and group, including missing parameters, falls through to
    // paramBadRequest.
    const std::string action = context.request.get_param_value("action");
    const std::string group = context.request.get_param_value("group");
    if (action == "list" && group == "Channel.Connection")
        return channelConnection(context);
    if (action == "list" && group == "User.Authentication")
        return userAuthentication(context);
    if (action == "delete" && group == "Channel.Connection")
        return removeCamera(context);
    return paramReply(paramBadRequest);
}

} // namespace

void registerParamEndpoints(Router &router)
{
    using Access = Router::Access;
    router.add("GET", "/cgi-bin/getparam.cgi", Access::Authenticated, getParam);
    router.add("GET", "/cgi-bin/get_init_info.cgi", Access::Authenticated, getInitInfo);
    router.add("GET", "/cgi-bin/param.cgi", Access::Authenticated, param);
}
