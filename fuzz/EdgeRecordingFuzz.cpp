// The camera-edge spans of "recover.cgi" taken into a channel: no more spans
// than the reply has elements for (a status and an end each), spans in
// start order, and no arithmetic on the reply's numbers that leaves its type
// (the sanitizer watches).
#include "ReplyFuzzSupport.h"

#include "service/operation/KLEdgeRecordingOperation.h"
#include "service/records/KLEdgeRecordingTimeData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    const QString reply = QString::fromUtf8(fuzz::replyAfter(data, size, 0));
    const auto spans = KLEdgeRecordingOperation::spansFromReply(reply);
    FUZZ_CHECK(spans.size() <= reply.count(QLatin1Char('<')) / 3);

    auto server = fuzz::serverWithChannels(1);
    const auto channel = server->channelAt(0);
    FUZZ_CHECK(channel->takeEdgeRecordingData(spans, 1));
    FUZZ_CHECK(channel->takeEdgeRecordingData(spans, 1));
    const auto stored = channel->mArrayEdgeRecodingData();
    FUZZ_CHECK(stored.size() == 2 * spans.size());
    for (qsizetype i = 1; i < stored.size(); ++i)
        FUZZ_CHECK(!(stored[i]->startTime() < stored[i - 1]->startTime()));
    fuzz::runPostedWork();
    return 0;
}
