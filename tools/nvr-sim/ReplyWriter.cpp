#include "ReplyWriter.h"

#include <algorithm>
#include <memory>

namespace {

// Counts body bytes against the drop limit across all blocks of one reply.
class BodyBudget {
public:
    explicit BodyBudget(long long dropAfterBytes) : mLeft(dropAfterBytes) {}

    // How much of `size` may still go out.
    std::size_t allow(std::size_t size)
    {
        if (mLeft < 0)
            return size;
        const auto allowed = std::min<long long>(mLeft, static_cast<long long>(size));
        mLeft -= allowed;
        return static_cast<std::size_t>(allowed);
    }
    bool exhausted() const { return mLeft == 0; }

private:
    long long mLeft;
};

} // namespace

void writeReply(Reply reply, long long dropAfterBytes, const StopSignal &stop,
                const httplib::Request &request, httplib::Response &response)
{
    response.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        response.set_header(name, value);

    auto budget = std::make_shared<BodyBudget>(dropAfterBytes);
    if (reply.stream) {
        auto stream = std::move(reply.stream);
        const bool keepAliveRequest = request.version != "HTTP/1.0";
        response.set_header("Connection", "close");
        response.set_content_provider(
            reply.contentType,
            [stream, budget, &stop, keepAliveRequest](std::size_t, httplib::DataSink &sink) {
                bool open = true;
                stream([&](const char *data, std::size_t size) {
                    if (!open || stop.raised())
                        return open = false;
                    const std::size_t allowed = budget->allow(size);
                    if (allowed > 0 && !sink.write(data, allowed))
                        return open = false;
                    if (allowed < size || budget->exhausted())
                        return open = false;
                    return true;
                });
                // Without a length the end of the body is the end of the
                // connection. The library closes after an HTTP/1.0 request by
                // itself but would wait for the next request of an HTTP/1.1
                // client; failing the provider is the only way to make it close.
                if (!open || keepAliveRequest)
                    return false;
                sink.done();
                return true;
            });
        return;
    }

    if (reply.body.empty()) {
        response.set_content("", reply.contentType);
        return;
    }
    auto body = std::make_shared<std::string>(std::move(reply.body));
    response.set_content_provider(
        body->size(), reply.contentType,
        [body, budget](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            const std::size_t allowed = budget->allow(length);
            if (allowed > 0 && !sink.write(body->data() + offset, allowed))
                return false;
            return allowed == length;
        });
}
