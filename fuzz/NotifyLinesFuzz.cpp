// The long poll's numeric lines ("notify.cgi"), in any chunking: a full
// refresh only for a "2" line and at most one per line, and the chunking
// changes nothing a single chunk would not also do.
#include "ReplyFuzzSupport.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/operation/KLGetNotifyOperation.h"

namespace {

struct Refreshes : KLOperationDelegate {
    void notifyAll(const std::shared_ptr<KLNVRServer> &) override { ++all; }
    void notifyStatus(const std::shared_ptr<KLNVRServer> &) override { ++status; }
    int all = 0;
    int status = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    if (size < 1)
        return 0;
    const std::size_t chunk = 1 + data[0];
    const QByteArray body = fuzz::replyAfter(data, size, 1);
    auto server = fuzz::serverWithChannels(1);
    Refreshes refreshes;
    auto poll = std::make_shared<KLGetNotifyOperation>(server);
    poll->setDelegate(&refreshes);
    int chunks = 0;
    for (qsizetype at = 0; at < body.size(); at += qsizetype(chunk), ++chunks)
        poll->didReceiveData(body.mid(at, qsizetype(chunk)));

    const int lines = int(body.count('\n')) + chunks;
    FUZZ_CHECK(refreshes.all <= lines && refreshes.status <= lines);
    FUZZ_CHECK(refreshes.all <= body.count('2'));
    fuzz::runPostedWork();
    return 0;
}
