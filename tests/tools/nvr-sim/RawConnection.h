#pragma once

#include <chrono>
#include <map>
#include <string>

namespace wp::test {

// Generous: sanitizer builds under parallel load are slow to answer, and a
// read only waits this long when something is already wrong.
constexpr std::chrono::seconds replyLimit{20};

// A plain TCP connection to 127.0.0.1, for looking at exactly what the
// simulator puts on the wire.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    void send(const std::string &bytes);
    // Reads until the peer closes, `limit` bytes arrived or the time runs out.
    std::string read(std::chrono::milliseconds timeout, std::size_t limit = SIZE_MAX);
    bool peerClosed() const { return mPeerClosed; }

private:
    int mSocket = -1;
    bool mPeerClosed = false;
};

struct RawResponse {
    int status = 0;
    std::map<std::string, std::string> headers;   // names in lower case
    std::string body;

    std::string header(const std::string &lowerCaseName) const
    {
        const auto it = headers.find(lowerCaseName);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Splits a response read off the wire; status 0 when there is no header block.
RawResponse parseResponse(const std::string &wire);

} // namespace wp::test
