// The fixed-width status blocks of "k_status.cgi" for a server of 0 to 63
// channels (the first byte): every status is one hexadecimal digit and every
// report names a channel of the server.
#include "ReplyFuzzSupport.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/operation/KLGetStatusOperation.h"

#include <vector>

namespace {

struct ChannelReports : KLOperationDelegate {
    void ChannelInformationChanged(const QString &, const std::shared_ptr<KLNVRServer> &, qint64 channelId,
                                   const QString &) override
    {
        channels.push_back(channelId);
    }
    std::vector<qint64> channels;
};

bool isHexDigit(int value)
{
    return value >= 0 && value <= 15;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    if (size < 1)
        return 0;
    const int count = data[0] % 64;
    auto server = fuzz::serverWithChannels(count);
    ChannelReports reports;
    auto status = std::make_shared<KLGetStatusOperation>(server);
    status->setDelegate(&reports);
    status->handleReply(fuzz::replyAfter(data, size, 1));

    for (const qint64 channel : reports.channels)
        FUZZ_CHECK(channel >= 0 && channel < count);
    for (const auto &channel : server->mArrayChannels()) {
        FUZZ_CHECK(isHexDigit(channel->mRecordingStatus()));
        FUZZ_CHECK(isHexDigit(channel->mManualRecordingStatus()));
        FUZZ_CHECK(isHexDigit(channel->mEventTriggerStatus()));
    }
    fuzz::runPostedWork();
    return 0;
}
