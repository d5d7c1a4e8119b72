// ptz.cgi: camera moves, the preset list (command 15) and the PTZ
// capabilities (command 16). Every command is kept with its arguments in the
// channel's command log, which /sim/ptz/log shows.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "WireText.h"

#include <cstdio>

namespace {

constexpr long long listPresets = 15;
constexpr long long readCapabilities = 16;
// A preset name's length travels as two decimal digits.
constexpr std::size_t maxNameBytes = 99;

// Cuts at most `limit` bytes without splitting a UTF-8 sequence.
std::string utf8Prefix(const std::string &text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Three characters of count, then per preset two decimal digits of the
// name's byte length and the name's UTF-8 bytes in hexadecimal ("00": no
// name, "--": a slot that is not set).
std::string presetList(const std::vector<std::optional<std::string>> &presets)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03zu", presets.size() % 1000);
    std::string out = text;
    for (const auto &preset : presets) {
        if (!preset) {
            out += "--";
            continue;
        }
        const std::string name = utf8Prefix(*preset, maxNameBytes);
        std::snprintf(text, sizeof text, "%02zu", name.size());
        out += text;
        for (const unsigned char byte : name) {
            std::snprintf(text, sizeof text, "%02x", byte);
            out += text;
        }
    }
    return out + "\n";
}

Reply answer(const RequestContext &context)
{
    const auto channel = wire::integerParam(context.request, "ch");
    const auto command = wire::integerParam(context.request, "command");
    const auto slot = channel && *channel >= 0
                          ? context.state.channels.at(static_cast<std::size_t>(*channel))
                          : std::nullopt;
    if (!slot || !slot->camera || !command)
        return Reply::text(200, "ERROR\n");
    const Camera &camera = *slot->camera;
    if (*command == listPresets)
        return Reply::text(200, presetList(camera.presets));
    if (*command == readCapabilities)
        return Reply::text(200, std::to_string(camera.ptzCapabilities) + "\n");
    if (!camera.ptz || !context.user || !context.state.rights.of(*context.user).ptz.allows(static_cast<int>(*channel)))
        return Reply::text(200, "ERROR\n");
    return Reply::text(200, "OK\n");
}

Reply ptz(const RequestContext &context)
{
    Reply reply = answer(context);
    context.state.ptzCommands.append(context.request, reply.body);
    return reply;
}

} // namespace

void registerPtzEndpoints(Router &router)
{
    using Access = Router::Access;
    router.add("GET", "/cgi-bin/ptz.cgi", Access::Authenticated, ptz);
    router.add("GET", "/sim/ptz/log", Access::Control, [](const RequestContext &context) {
        return Reply::text(200, context.state.ptzCommands.toJson().dump(), "application/json");
    });
    router.add("POST", "/sim/ptz/log/clear", Access::Control, [](const RequestContext &context) {
        context.state.ptzCommands.clear();
        return Reply::text(200, R"({"ok":true})", "application/json");
    });
}
