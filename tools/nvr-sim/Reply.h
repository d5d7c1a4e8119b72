#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// What an endpoint answers, before faults and the transport have their say.
struct Reply {
    // Sends one block of a streamed body; false once the peer is gone, the
    // connection is to be dropped or the simulator stops.
    using Writer = std::function<bool(const char *data, std::size_t size)>;

    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the body is produced by this function instead and sent
    // close-delimited (no Content-Length, not chunked).
    std::function<void(const Writer &)> stream;

    static Reply text(int status, std::string body, std::string contentType = "text/plain")
    {
        Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.contentType = std::move(contentType);
        return reply;
    }
};
