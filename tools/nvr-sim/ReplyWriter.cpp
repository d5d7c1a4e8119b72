#include "ReplyWriter.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Applies a body fault across all blocks of one reply.
class BodyShaper {
public:
    BodyShaper(const BodyFault &fault, const StopSignal &stop) : mFault(fault), mStop(stop) {}

    // Sends the block through `write`, pausing or stopping where the fault
    // says; false once the connection is to end.
    template <typename Write>
    bool send(const char *data, std::size_t size, const Write &write)
    {
        for (;;) {
            if (mSent == mFault.pauseAfterBytes && !mPaused) {
                mPaused = true;
                if (mStop.waitFor(std::chrono::milliseconds(mFault.pauseMs)))
                    return false;
            }
            if (mFault.dropAfterBytes >= 0 && mSent >= mFault.dropAfterBytes)
                return false;
            if (size == 0)
                return true;
            long long n = static_cast<long long>(size);
            if (!mPaused && mFault.pauseAfterBytes > mSent)
                n = std::min(n, mFault.pauseAfterBytes - mSent);
            if (mFault.dropAfterBytes >= 0)
                n = std::min(n, mFault.dropAfterBytes - mSent);
            if (!write(data, static_cast<std::size_t>(n)))
                return false;
            mSent += n;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

private:
    const BodyFault mFault;
    const StopSignal &mStop;
    long long mSent = 0;
    bool mPaused = false;
};

} // namespace

void writeReply(Reply reply, const BodyFault &fault, const StopSignal &stop, const httplib::Request &request,
                httplib::Response &response)
{
    response.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        response.set_header(name, value);

    auto shaper = std::make_shared<BodyShaper>(fault, stop);
    if (reply.stream) {
        auto stream = std::move(reply.stream);
        const bool keepAliveRequest = request.version != "HTTP/1.0";
        response.set_header("Connection", "close");
        response.set_content_provider(
            reply.contentType,
            [stream, shaper, &stop, keepAliveRequest](std::size_t, httplib::DataSink &sink) {
                bool open = true;
                stream([&](const char *data, std::size_t size) {
                    if (!open || stop.raised())
                        return open = false;
                    return open = shaper->send(data, size, [&](const char *bytes, std::size_t n) {
                        return sink.write(bytes, n);
                    });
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
        [body, shaper](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            return shaper->send(body->data() + offset, length,
                                [&](const char *bytes, std::size_t n) { return sink.write(bytes, n); });
        });
}
