// Channel status: the status line, the extended per-channel status, the
// playback permissions, and the manual recording that changes the status.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "WireText.h"

#include <cstdio>

namespace {

// Masks to the low four bits before indexing, so any int maps to one of the sixteen characters: 17
// gives '1', and -1 gives 'f' rather than reading outside the literal.
char hexDigit(int value)
{
    return "0123456789abcdef"[value & 0xf];
}

// Builds the two-line k_status reply: disk status, usage and size joined by '-', then a
// three-digit channel count followed by five runs of one character per channel, so a client reads
// column i of each run for channel i.
Reply status(const RequestContext &context)
{
    const DiskInfo &disk = context.state.scenario.server.disk;
    // All five runs are built from this one snapshot, so they always have the same length as the
    // count printed before them.
    const auto channels = context.state.channels.snapshot();
    // When no user comes back, the rights are left default and every monitor character is '0'.
    const User *user = wire::namedUser(context.request, context.state.scenario, context.user);

    char count[8];
    // Zero-padded to three digits, for example 4 channels gives "004".
    std::snprintf(count, sizeof count, "%03zu", channels.size());
    const UserRights rights = user ? context.state.rights.of(*user) : UserRights();
    std::string recording, manual, trigger, unused, monitor;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ChannelStatus &state = channels[i].status;
        // Recording, manual recording and event trigger values above 15 wrap through hexDigit's
        // mask.
        recording += hexDigit(state.recording);
        manual += hexDigit(state.manualRecordingDigit());
        trigger += hexDigit(state.eventTrigger);
        // This run is '0' for every channel; it keeps the monitor run in the fifth position.
        unused += '0';
        monitor += user && rights.monitor.allows(static_cast<int>(i)) ? '1' : '0';
    }
    // With disk status 0, usage 42 and two channels, the reply begins "0-42-" plus the size text,
    // and its second line is "002" followed by five runs of two characters each.
    return Reply::text(200, std::to_string(disk.status) + "-" + std::to_string(disk.usage) + "-"
                                + disk.size + "\n" + count + recording + manual + trigger + unused
                                + monitor + "\n");
}

// Only group=Channel yields per-channel blocks; any other group gets return -1 and no blocks. Each
// channel i gets a <chi> block, with umsid_undefined 1 when the slot has no camera.
Reply statusEx(const RequestContext &context)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kstatusex>";
    if (context.request.get_param_value("group") != "Channel") {
        body += wire::element("return", -1);
    } else {
        body += wire::element("return", 0);
        const auto channels = context.state.channels.snapshot();
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const std::string tag = "ch" + std::to_string(i);
            body += "<" + tag + ">" + wire::element("umsid_undefined", channels[i].camera ? 0 : 1)
                    + wire::element("manual_rec_enabled", channels[i].status.manualRecordingOffered() ? 1 : 0)
                    + wire::element("connection_status", channels[i].status.connectionStatus)
                    + "</" + tag + ">";
        }
    }
    return Reply::text(200, body + "</kstatusex>\n", "text/xml");
}

// One digit per channel from the playback rights; with no user, a null rights pointer is passed.
Reply playbackAuthorization(const RequestContext &context)
{
    const User *user = wire::namedUser(context.request, context.state.scenario, context.user);
    const UserRights rights = user ? context.state.rights.of(*user) : UserRights();
    return Reply::text(200, wire::rightsDigits(user ? &rights.playback : nullptr,
                                               context.state.channels.size())
                                + "\n");
}

// Refuses unless the channel index gives a slot with a camera and act is exactly 0 or 1. State
// changes and a notification is posted only when the requested value differs, so repeating the
// same act still answers OK but posts nothing.
Reply setManualRecording(const RequestContext &context)
{
    const auto channel = wire::integerParam(context.request, "ch");
    const auto action = wire::integerParam(context.request, "act");
    const auto current = channel && *channel >= 0
                             ? context.state.channels.at(static_cast<std::size_t>(*channel))
                             : std::nullopt;
    if (!current || !current->camera || !action || (*action != 0 && *action != 1))
        return Reply::text(200, "ERROR\n");
    if (current->status.manualRecording != (*action == 1)) {
        context.state.channels.applyStatus(static_cast<std::size_t>(*channel),
                                           {{"manual_recording", *action == 1}});
        context.state.notify.post({"1"});
    }
    return Reply::text(200, "OK\n");
}

// Every request is logged with the reply it got, refused ones included, so the log is written only
// after the answer is decided.
Reply manualRecording(const RequestContext &context)
{
    Reply reply = setManualRecording(context);
    context.state.mrecCommands.append(context.request, reply.body);
    return reply;
}

} // namespace

// The four cgi routes need an authenticated client; reading and clearing the manual recording log
// need Control access.
void registerStatusEndpoints(Router &router)
{
    using Access = Router::Access;
    router.add("GET", "/cgi-bin/k_status.cgi", Access::Authenticated, status);
    router.add("GET", "/cgi-bin/kstatusex.cgi", Access::Authenticated, statusEx);
    router.add("GET", "/cgi-bin/get_pb_auth.cgi", Access::Authenticated, playbackAuthorization);
    router.add("GET", "/cgi-bin/mrec.cgi", Access::Authenticated, manualRecording);
    router.add("GET", "/sim/mrec/log", Access::Control, [](const RequestContext &context) {
        return Reply::text(200, context.state.mrecCommands.toJson().dump(), "application/json");
    });
    router.add("POST", "/sim/mrec/log/clear", Access::Control, [](const RequestContext &context) {
        context.state.mrecCommands.clear();
        return Reply::text(200, R"({"ok":true})", "application/json");
    });
}
