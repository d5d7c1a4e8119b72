#include "EventLoop.h"
#include "PlaybackStreamStub.h"

#include "service/http/HttpRequest.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// A streamed body paused from its own callback: the server stops getting
// its bytes read, the inactivity time-out does not count the pause, and
// after the resume every byte arrives, in order.
TEST(HttpRequestFlowControl, PausedBodyResumesWithoutLossOrTimeOut)
{
    const QByteArray body = QByteArray(32 * 1024 * 1024, 'p') + "end";
    PlaybackStreamStub stub({{body}, false, 0ms});

    // Declared before the request, which goes first: a request still running
    // when the test fails must not write into them after they are gone.
    QByteArray received; // network thread until finished, then the main thread
    std::atomic<bool> paused{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    auto request = HttpRequest::create(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/kplay.cgi?cmd=get_notime&session=1")
                                                .arg(stub.port())));
    request->setTimeoutSeconds(1);
    request->setBodyDataHandler([&](HttpRequest &http, const char *data, std::size_t size) {
        received.append(data, qsizetype(size));
        if (!paused.exchange(true))
            http.pauseReceiving();
        return true;
    });
    request->setFinishedHandler([&](HttpRequest &) { finished = true; });
    request->setFailedHandler([&](HttpRequest &) { failed = true; });
    request->startAsynchronous();

    ASSERT_TRUE(spinUntil([&] { return paused.load(); }));
    // Twice the time-out with nothing read: the server is held back.
    spinFor(2500ms);
    EXPECT_FALSE(finished.load());
    EXPECT_FALSE(failed.load());
    EXPECT_LT(stub.bodyBytesSent(), body.size());

    request->resumeReceiving();
    // 32 MB take about 20 s under ThreadSanitizer on a loaded machine.
    ASSERT_TRUE(spinUntil([&] { return finished.load() || failed.load(); }, 90s));
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(received, body);
}

} // namespace
} // namespace wp::test
