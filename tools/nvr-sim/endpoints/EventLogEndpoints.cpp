// The event log, read in windows of the last "sec" seconds, under both of
// its URLs.
#include "endpoints/Endpoints.h"

#include "Router.h"
#include "WireText.h"

namespace {

Reply eventLog(const RequestContext &context)
{
    // A missing or malformed 'sec' yields no entries, but the reply still carries num 0 and the
    // current max_seq_num.
    const auto seconds = wire::integerParam(context.request, "sec");
    const auto entries = seconds ? context.state.events.within(*seconds)
                                 : std::vector<EventLog::Entry>{};
    // num counts only the entries in this window, while max_seq_num is read from the log itself
    // and not from the window.
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nvrlog>"
                       + wire::element("num", static_cast<long long>(entries.size()))
                       + wire::element("max_seq_num", context.state.events.maxSeqNum()) + "\n";
    for (const auto &entry : entries) {
        // One info line per entry; every field passes through wire::element, so type and message
        // text are XML-escaped and the time is written as UTC text.
        body += "<info>" + wire::element("event_ID", entry.event.eventId)
                + wire::element("type", entry.event.type) + wire::element("camera", entry.event.camera)
                + wire::element("level", entry.event.level)
                + wire::element("date_time", wire::utcText(entry.time))
                + wire::element("msg", entry.event.message) + wire::element("seq_num", entry.seqNum)
                + "</info>\n";
    }
    return Reply::text(200, body + "</nvrlog>\n", "text/xml");
}

} // namespace

void registerEventLogEndpoints(Router &router)
{
    using Access = Router::Access;
    // Both URLs share the one handler and require an authenticated user.
    router.add("GET", "/cgi-bin/nvrlog_xml.cgi", Access::Authenticated, eventLog);
    router.add("GET", "/cgi-bin/watchpost/apis/orvo_nvrlog_xml.cgi", Access::Authenticated, eventLog);
}
