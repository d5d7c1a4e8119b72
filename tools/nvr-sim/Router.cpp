/*
 * Matches each request by method and exact path, then runs it through a fixed order of steps. A
 * /sim/ control request goes straight to its handler. Any other request gets a log record and may
 * take a fault before authentication. It is then authenticated when its access requires it, may
 * take a fault afterwards, and reaches its endpoint. A taken fault can delay, hold or stall the
 * reply, override its status or body, and set where the writer drops or pauses. Each request that
 * ends in a reply, a refusal or a stall is logged and printed once, with the status sent, or 0 for
 * a stall.
 */
#include "Router.h"

#include "ConnectionWatch.h"
#include "ReplyWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <strings.h>

namespace {

// Longest a stalled request keeps the connection waiting for the client to leave before it is cut.
constexpr auto stallLimit = std::chrono::seconds(60);

bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string rawQuery(const httplib::Request &request)
{
    // The query comes from the raw target, not the parsed parameters, so the log keeps it byte for
    // byte as sent; a target with no '?' gives an empty query.
    const auto mark = request.target.find('?');
    return mark == std::string::npos ? "" : request.target.substr(mark + 1);
}

RequestRecord recordOf(const httplib::Request &request, bool tls)
{
    RequestRecord record;
    record.method = request.method;
    record.path = request.path;
    record.query = rawQuery(request);
    record.version = request.version;
    record.tls = tls;
    for (const auto &[name, value] : request.headers) {
        // The library adds these itself; they were not sent by the client.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR"
            || name == "LOCAL_PORT")
            continue;
        // Compared without regard to case, so no spelling of this header puts credentials in the
        // log.
        if (strcasecmp(name.c_str(), "Authorization") != 0)
            record.headers.emplace_back(name, value);
    }
    return record;
}

// One line per served request: never the query (it can carry a password)
// nor any header.
void printServed(const RequestRecord &record)
{
    std::string path = record.path;
    // Control characters in the path become '?', so an encoded newline cannot break the
    // one-line-per-request output.
    std::replace_if(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
    std::fprintf(stderr, "%s %s %d\n", record.method.c_str(), path.c_str(), record.status);
}

std::string garbage(std::size_t size)
{
    // At least 64 bytes, even for an empty or streamed body. The bytes follow a fixed formula, so
    // every run sends the same ones: index 0 gives 7 and index 1 gives 138.
    std::string out(std::max<std::size_t>(size, 64), '\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return out;
}

void replaceBody(Reply &reply, const Fault &fault)
{
    if (fault.body == Fault::Body::Normal)
        return;
    // The size is read before the stream is dropped. A streamed reply has no known length, so its
    // garbage body falls back to the 64-byte minimum.
    const std::size_t size = reply.stream ? 0 : reply.body.size();
    reply.stream = nullptr;
    switch (fault.body) {
    case Fault::Body::Empty: reply.body.clear(); break;
    case Fault::Body::Text: reply.body = fault.text; break;
    // Any other body kind gets garbage the size of the original body.
    default: reply.body = garbage(size);
    }
    // The replaced body is no longer encoded, so a leftover Content-Encoding header would make the
    // client try to decode it.
    std::erase_if(reply.headers, [](const auto &header) {
        return strcasecmp(header.first.c_str(), "Content-Encoding") == 0;
    });
}

// A fixed body sent without its length, as a server that ends its reply by
// closing the connection sends it: a drop then ends the reply early instead
// of failing it.
void sendWithoutLength(Reply &reply)
{
    if (reply.stream)
        return;
    // The body moves into a shared string because the stream is stored as a copyable
    // std::function; every copy writes the same bytes in one call.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    reply.stream = [body](const Reply::Writer &write) { write(body->data(), body->size()); };
}

} // namespace

Router::Router(SimState &state, const Authenticator &authenticator)
    : mState(state), mAuthenticator(authenticator)
{
}

void Router::add(const std::string &method, const std::string &path, Access access, Handler handler)
{
    // Registering the same method and path again replaces the earlier route.
    mRoutes[{method, path}] = Route{access, std::move(handler)};
}

const Router::Route *Router::find(const std::string &method, const std::string &path) const
{
    const auto it = mRoutes.find({method, path});
    // The pointer stays valid because the map is not changed once the listeners run.
    return it == mRoutes.end() ? nullptr : &it->second;
}

void Router::handle(const httplib::Request &request, httplib::Response &response, bool tls) const
{
    const Route *route = find(request.method, request.path);
    // A /sim/ path registered with another access goes through the normal pipeline. An
    // unregistered /sim/ path gets a control 404 and is neither logged nor faulted.
    const bool control = startsWith(request.path, "/sim/")
                         && (!route || route->access == Access::Control);
    if (control) {
        Reply reply = route ? route->handler({request, nullptr, tls, mState})
                            : Reply::text(404, "no such control endpoint\n");
        writeReply(std::move(reply), BodyFault{}, mState.stop, request, response);
        return;
    }

    RequestRecord record = recordOf(request, tls);
    // Unregistered /cgi-bin/ paths still demand credentials, so an unknown CGI answers 401 before
    // 404. Other unregistered paths are open.
    const Access access = route ? route->access
                                : startsWith(request.path, "/cgi-bin/") ? Access::Authenticated
                                                                       : Access::Open;
    std::optional<Fault> fault =
        mState.faults.take(request.path, FaultInjector::Stage::BeforeAuthentication);
    const User *user = nullptr;
    // A fault taken before authentication skips authentication entirely, and the endpoint then
    // runs with no user.
    if (!fault && access == Access::Authenticated) {
        const auto outcome = mAuthenticator.check(request.method, request.target,
                                                  request.get_header_value("Authorization"));
        record.auth = outcome.scheme;
        if (!outcome.user) {
            Reply refusal = Reply::text(401, "401 Unauthorized\n");
            refusal.headers.emplace_back("WWW-Authenticate", mAuthenticator.challenge(outcome.staleNonce));
            // Refusals are logged with the scheme that was tried and no user.
            record.status = refusal.status;
            mState.log.append(record);
            printServed(record);
            writeReply(std::move(refusal), BodyFault{}, mState.stop, request, response);
            return;
        }
        user = outcome.user;
        record.user = user->name;
    }
    // At most one fault applies per request. The after-authentication stage is consulted only when
    // the earlier stage gave none.
    if (!fault)
        fault = mState.faults.take(request.path, FaultInjector::Stage::AfterAuthentication);

    // An ignored request changes nothing: its reply is the fault's alone.
    Reply reply = Reply::text(200, "");
    // An ignored request never reaches its handler, so the endpoint's side effects do not happen.
    if (!fault || !fault->ignore)
        reply = route ? route->handler({request, user, tls, mState}) : Reply::text(404, "404 Not Found\n");
    BodyFault bodyFault;
    if (fault) {
        // A true result from waitFor ends the request here, with nothing written and nothing
        // logged.
        if (fault->delayMs > 0 && mState.stop.waitFor(std::chrono::milliseconds(fault->delayMs)))
            return;
        if (fault->hold) {
            const ConnectionWatch watch(request);
            // A false result from hold ends the request: the connection is cut, with no reply and
            // no log entry.
            if (!mState.held.hold([&watch] { return watch.peerLeft(); }, mState.stop)) {
                watch.cut();
                return;
            }
        }
        if (fault->stall) {
            // Logged before the wait, with status 0, so tests can see the stalled request while it
            // still hangs.
            record.status = 0;
            mState.log.append(record);
            printServed(record);
            const ConnectionWatch watch(request);
            watch.waitForPeerToLeave(stallLimit, mState.stop);
            watch.cut();
            return;
        }
        if (fault->status != 0) {
            reply.status = fault->status;
            // A forced 401 carries a challenge, so the client sees a complete refusal.
            if (fault->status == 401)
                reply.headers.emplace_back("WWW-Authenticate", mAuthenticator.challenge());
        }
        replaceBody(reply, *fault);
        if (fault->closeDelimited)
            sendWithoutLength(reply);
        // When pauseMs is 0, the pause offset is -1, which turns pausing off.
        bodyFault = {fault->dropAfterBytes, fault->pauseMs > 0 ? fault->pauseAfterBytes : -1, fault->pauseMs};
    }
    record.status = reply.status;
    mState.log.append(record);
    printServed(record);
    writeReply(std::move(reply), bodyFault, mState.stop, request, response);
}
