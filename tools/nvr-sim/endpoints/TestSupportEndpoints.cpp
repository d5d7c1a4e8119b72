// Plain bodies of known shape for testing the client's HTTP layer.
#include "endpoints/Endpoints.h"

#include "ContentEncoding.h"
#include "Router.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <optional>

namespace {

// The text body is capped at 64 MiB and a stream chunk at 1 MiB.
constexpr long long maxTextSize = 64LL << 20;
constexpr long long maxChunkSize = 1LL << 20;

// /sim/stream replies still being written: a test waits for 0 to know the
// client has let go of a stream, rather than waiting a while.
std::atomic<int> openStreams{0};

// A non-negative decimal query parameter; `fallback` when absent, nullopt when malformed.
std::optional<long long> numberParam(const httplib::Request &request, const char *name,
                                     std::optional<long long> fallback)
{
    // from_chars rejects leading whitespace, a '+' sign and any trailing characters, so "12x"
    // gives nullopt; "-1" parses but is then refused by the sign check.
    if (!request.has_param(name))
        return fallback;
    const std::string text = request.get_param_value(name);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

Reply text(const RequestContext &context)
{
    // A nullopt fallback makes "size" required: a missing value fails the same check as a
    // malformed one.
    const auto size = numberParam(context.request, "size", std::nullopt);
    if (!size || *size > maxTextSize)
        return Reply::text(400, "size must be 0.." + std::to_string(maxTextSize) + "\n");
    static const std::string pattern = "0123456789abcdef";
    // Byte i is pattern[i % 16], so size 20 gives "0123456789abcdef0123" and a client can check
    // any offset.
    std::string body(static_cast<std::size_t>(*size), '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = pattern[i % pattern.size()];
    Reply reply = Reply::text(200, std::move(body));
    // The body is compressed only when the request's Accept-Encoding allows gzip, and the
    // Content-Encoding header is added together with it.
    if (content_encoding::acceptsGzip(context.request.get_header_value("Accept-Encoding"))) {
        reply.body = content_encoding::gzip(reply.body);
        reply.headers.emplace_back("Content-Encoding", "gzip");
    }
    return reply;
}

Reply stream(const RequestContext &context)
{
    // "chunk" is required and must be 1 to 1 MiB; "interval_ms" defaults to 0, and "total"
    // defaults to -1, which the loop below treats as a stream that never ends by itself.
    const auto chunk = numberParam(context.request, "chunk", std::nullopt);
    const auto interval = numberParam(context.request, "interval_ms", 0);
    const auto total = numberParam(context.request, "total", -1);
    if (!chunk || *chunk == 0 || *chunk > maxChunkSize || !interval || !total)
        return Reply::text(400, "chunk must be 1.." + std::to_string(maxChunkSize)
                                    + ", interval_ms and total non-negative\n");
    Reply reply;
    reply.contentType = "application/octet-stream";
    const StopSignal &stop = context.state.stop;
    // Only the parsed numbers and a reference to the state's stop signal are captured, not the
    // request context.
    reply.stream = [chunkSize = *chunk, intervalMs = *interval, count = *total,
                    &stop](const Reply::Writer &write) {
        // The counter rises when writing starts, and the Closed guard lowers it on every way out
        // of the writer, including an exception thrown by write.
        ++openStreams;
        struct Closed {
            ~Closed() { --openStreams; }
        } closed;
        for (long long k = 0; count < 0 || k < count; ++k) {
            // No wait comes before the first chunk; a wait that returns true ends the stream
            // early.
            if (k > 0 && stop.waitFor(std::chrono::milliseconds(intervalMs)))
                return;
            // Chunk k is filled with the byte k % 256, so chunk 0 is all zero bytes and chunk 257
            // is all 0x01, which lets a client check order.
            const std::string block(static_cast<std::size_t>(chunkSize), static_cast<char>(k % 256));
            // A false return from write ends the stream.
            if (!write(block.data(), block.size()))
                return;
        }
    };
    return reply;
}

} // namespace

// /sim/text and /sim/stream need an authenticated client; the open-stream count is under Control
// access.
void registerTestSupportEndpoints(Router &router)
{
    router.add("GET", "/sim/text", Router::Access::Authenticated, text);
    router.add("GET", "/sim/stream", Router::Access::Authenticated, stream);
    router.add("GET", "/sim/streams", Router::Access::Control, [](const RequestContext &) {
        return Reply::text(200, nlohmann::json{{"open", openStreams.load()}}.dump(), "application/json");
    });
}
