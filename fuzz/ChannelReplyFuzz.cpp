// The per-channel XML and flag replies, all read from the same bytes into
// a server of 1 to 8 channels with cameras (the first byte): a camera's
// connection ("param.cgi"), the user's permissions, the extended status
// ("kstatusex.cgi"), the stream lists, the capabilities, the PTZ
// capabilities and the playback permissions. Every report names a channel
// of the server, a number stored in a narrower field is the reply's number
// clamped to that field, and a camera's connection that is not a whole
// document changes none of its fields.
#include "ReplyFuzzSupport.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/operation/KLCapabilitiesOperation.h"
#include "service/operation/KLGetMultiStreamInfoOperation.h"
#include "service/operation/KLGetPTZCapabilitiesOperation.h"
#include "service/operation/KLGetPlaybackAuthOperation.h"
#include "service/operation/KLGetStatusEXOperation.h"
#include "service/operation/KLParamAllChannelConnectionOperation.h"
#include "service/operation/KLParamOperation.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLStreamInformation.h"
#include "service/util/KLXmlElementReader.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

struct ChannelReports : KLOperationDelegate {
    explicit ChannelReports(qint64 channels) : count(channels) {}
    void ChannelInformationChanged(const QString &, const std::shared_ptr<KLNVRServer> &, qint64 channelId,
                                   const QString &) override
    {
        FUZZ_CHECK(channelId >= 0 && channelId < count);
    }
    const qint64 count;
};

std::shared_ptr<KLNVRServer> serverWithCameras(int count)
{
    auto server = fuzz::serverWithChannels(count);
    for (const auto &channel : server->mArrayChannels()) {
        channel->setMUMSID(QStringLiteral("00000000000000%1").arg(channel->mSortOrder() + 10));
        channel->setMIPAddress(QStringLiteral("192.168.1.10"));
        channel->mCapability()->setPtz(true);
    }
    return server;
}

// The last "connection_status" of the channel's block, as the extended
// status reads it, clamped to the field.
std::optional<int> connectionStatusOf(const QString &reply, qint64 order)
{
    const QString block = KLWatchpostBaseOperation::extractString(reply, QStringLiteral("<ch%1>").arg(order), 0,
                                                                  QStringLiteral("</ch%1>").arg(order), true);
    if (block.isNull())
        return std::nullopt;
    std::optional<int> status;
    KLXmlElementReader::read(block, [&](const KLXmlElementReader::Element &element) {
        if (element.name == QLatin1String("connection_status"))
            status = int(std::clamp<qint64>(KLReplyText::integerValue(element.text), INT_MIN, INT_MAX));
    });
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    if (size < 1)
        return 0;
    const int count = 1 + data[0] % 8;
    const QByteArray body = fuzz::replyAfter(data, size, 1);
    const QString reply = QString::fromUtf8(body);
    auto server = serverWithCameras(count);
    ChannelReports reports(count);

    auto connections = std::make_shared<KLParamAllChannelConnectionOperation>(server);
    const auto slot = server->channelAt(count - 1);
    const QStringList slotBefore{slot->mBrand(), slot->mUMSID(), slot->mIPAddress(), slot->mUserName()};
    connections->handleChannelReply(*slot, reply);
    // A record that is not a whole document is not taken in part.
    if (KLWatchpostBaseOperation::extractReturnCodeFromContent(reply) == 0 &&
        !KLXmlElementReader::read(reply, [](const KLXmlElementReader::Element &) {}))
        FUZZ_CHECK((QStringList{slot->mBrand(), slot->mUMSID(), slot->mIPAddress(), slot->mUserName()}) == slotBefore);
    auto permissions = std::make_shared<KLParamOperation>(server, 0, KLParamOperation::kActionList,
                                                          KLParamOperation::kGroupUserAuthentication);
    permissions->setDelegate(&reports);
    permissions->handleReply(body);

    auto status = std::make_shared<KLGetStatusEXOperation>(server);
    status->handleReply(body);
    if (!body.isEmpty() && KLWatchpostBaseOperation::extractReturnCodeFromContent(reply) == 0) {
        for (const auto &channel : server->mArrayChannels()) {
            if (const auto expected = connectionStatusOf(reply, channel->mSortOrder()))
                FUZZ_CHECK(channel->mConnectionStatus() == *expected);
        }
    }

    auto streams = std::make_shared<KLGetMultiStreamInfoOperation>(server);
    streams->setDelegate(&reports);
    streams->handleReply(body);
    for (const auto &channel : server->mArrayChannels())
        FUZZ_CHECK(channel->mArrayStreamInfo().size() <= body.size() / 8);

    auto capabilities = std::make_shared<KLCapabilitiesOperation>(server);
    capabilities->setDelegate(&reports);
    capabilities->handleReply(body);
    for (const auto &channel : server->mArrayChannels())
        FUZZ_CHECK(channel->mCapability()->alarm().size() <= body.size() / 8);

    auto ptz = std::make_shared<KLGetPTZCapabilitiesOperation>(server, 0);
    ptz->setDelegate(&reports);
    ptz->handleReply(body);

    auto playback = std::make_shared<KLGetPlaybackAuthOperation>(server);
    playback->setDelegate(&reports);
    playback->handleReply(body);
    fuzz::runPostedWork();
    return 0;
}
