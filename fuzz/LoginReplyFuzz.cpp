// The key=value replies of the login chain ("getparam.cgi", then
// "get_init_info.cgi" on the same server, as a login reads them): exactly
// one login report that agrees with the outcome, never more channels than
// the cap, every channel with a name and a sort order below the cap.
#include "ReplyFuzzSupport.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/operation/KLGetInitInfoOperation.h"
#include "service/operation/KLGetParamOperation.h"

namespace {

struct LoginReports : KLOperationDelegate {
    void NVRInformationChanged(const QString &, const std::shared_ptr<KLNVRServer> &, const QString &event,
                               const std::optional<KLError> &object) override
    {
        ++count;
        success = event == QLatin1String("notifyLoginSuccess");
        failureCode = object ? object->code : 0;
    }
    int count = 0;
    bool success = false;
    int failureCode = 0;
};

void checkChannels(const KLNVRServer &server)
{
    const auto channels = server.mArrayChannels();
    FUZZ_CHECK(channels.size() <= KLNVRServer::kMaxChannelCount);
    for (const auto &channel : channels) {
        FUZZ_CHECK(channel->mSortOrder() >= 0 && channel->mSortOrder() < KLNVRServer::kMaxChannelCount);
        FUZZ_CHECK(!channel->mChannelName().isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    const QByteArray reply = fuzz::replyAfter(data, size, 0);
    auto server = fuzz::serverWithChannels(0);

    LoginReports reports;
    auto parameters = std::make_shared<KLGetParamOperation>(server);
    parameters->setDelegate(&reports);
    const KLReplyOutcome outcome = parameters->handleReply(reply);
    FUZZ_CHECK(reports.count == 1);
    FUZZ_CHECK(reports.success == (outcome == KLReplyOutcome::Finish));
    if (!reports.success)
        FUZZ_CHECK(reports.failureCode == (reply.isEmpty() ? 7 : 6));
    checkChannels(*server);

    auto initInfo = std::make_shared<KLGetInitInfoOperation>(server);
    initInfo->handleReply(reply);
    checkChannels(*server);
    fuzz::runPostedWork();
    return 0;
}
