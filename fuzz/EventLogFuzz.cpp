// The XML event log ("nvrlog_xml.cgi") read into records and stored by the
// event-log manager: a reply that is no event-log document gives none; every
// record is complete, with a valid time, its disk flag 0 or 1 and a sequence
// number; no more records than the reply has room for; the store holds each
// sequence number once.
#include "ReplyFuzzSupport.h"

#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "service/operation/KLGetLogOperation.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    const QByteArray reply = fuzz::replyAfter(data, size, 0);
    const auto answer = KLGetLogOperation::logEventsFromReply(QString::fromUtf8(reply));
    if (!answer)
        return 0;
    const auto &events = *answer;
    // "<info>" and "</info>" alone take 13 bytes.
    FUZZ_CHECK(events.size() <= reply.size() / 13);
    for (const auto &event : events) {
        FUZZ_CHECK(!event->seq_num().isEmpty());
        FUZZ_CHECK(event->date_time().isValid());
        FUZZ_CHECK(event->isDiskEvent() == 0 || event->isDiskEvent() == 1);
        FUZZ_CHECK(event->message().size() <= reply.size());
    }

    KLNVRLogEventManager store;
    auto server = fuzz::serverWithChannels(4);
    store.addEvents(events, server);
    store.addEvents(events, server);
    QSet<QString> seen;
    for (const auto &event : store.getLogEventsOfNVR(server)) {
        FUZZ_CHECK(!seen.contains(event->seq_num()));
        seen.insert(event->seq_num());
    }
    fuzz::runPostedWork();
    return 0;
}
