// notify.cgi: the long poll. The reply stays open and carries one line per
// piece of news: "1" (status changed, new events), "2" (channels changed),
// and "0" as a keep-alive while nothing happens.
#include "endpoints/Endpoints.h"

#include "ConnectionWatch.h"
#include "Router.h"

namespace {

// How often an idle poll looks at the stop signal.
constexpr auto pollSlice = std::chrono::milliseconds(100);

Reply notify(const RequestContext &context)
{
    Reply reply;
    SimState &state = context.state;
    const auto keepAlive = std::chrono::seconds(state.scenario.notifyKeepAliveSeconds);
    // A client that hangs up on an idle poll is noticed at once, so the
    // count of open polls stays true.
    const ConnectionWatch watch(context.request);
    reply.stream = [&state, keepAlive, watch](const Reply::Writer &write) {
        NotifyHub::Subscription subscription(state.notify);
        auto lastWrite = std::chrono::steady_clock::now();
        while (!state.stop.raised()) {
            std::string chunk;
            switch (subscription.next(pollSlice, chunk)) {
            case NotifyHub::Subscription::Outcome::Closed:
                return;
            case NotifyHub::Subscription::Outcome::Chunk:
                break;
            case NotifyHub::Subscription::Outcome::Idle:
                if (watch.peerLeft())
                    return;
                if (std::chrono::steady_clock::now() - lastWrite < keepAlive)
                    continue;
                chunk = "0\n";
                break;
            }
            if (!write(chunk.data(), chunk.size()))
                return;
            lastWrite = std::chrono::steady_clock::now();
        }
    };
    return reply;
}

} // namespace

void registerNotifyEndpoints(Router &router)
{
    router.add("GET", "/cgi-bin/notify.cgi", Router::Access::Authenticated, notify);
}
