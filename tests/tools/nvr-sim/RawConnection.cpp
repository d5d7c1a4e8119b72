/*
 * Gives tests a raw loopback TCP socket to a port, so they see exactly the bytes the simulator
 * sends. The constructor throws when it cannot connect, and the destructor closes the socket.
 * parseResponse then splits an HTTP/1.1 reply into its status, lower-cased headers and body.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace wp::test {

RawConnection::RawConnection(int port) : mSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (mSocket < 0 || ::connect(mSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("RawConnection: cannot connect");
}

RawConnection::~RawConnection()
{
    if (mSocket >= 0)
        ::close(mSocket);
}

void RawConnection::send(const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes sending to a closed peer fail here, rather than raising SIGPIPE and
        // ending the test process.
        const ssize_t n = ::send(mSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("RawConnection: send failed");
        sent += static_cast<std::size_t>(n);
    }
}

std::string RawConnection::read(std::chrono::milliseconds timeout, std::size_t limit)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string out;
    while (out.size() < limit && !mPeerClosed) {
        // The time left is worked out again on each turn, so the timeout bounds the whole read
        // rather than each poll: with a 20 s timeout, 19.5 s in, poll waits at most 500 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{mSocket, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        // Asks for no more than the bytes still allowed, so the result never exceeds limit.
        const ssize_t n = ::recv(mSocket, buffer, std::min(sizeof buffer, limit - out.size()), 0);
        // A close or an error ends this read and every later one, which then returns empty.
        if (n <= 0)
            mPeerClosed = true;
        else
            out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

RawResponse parseResponse(const std::string &wire)
{
    RawResponse response;
    const auto end = wire.find("\r\n\r\n");
    if (end == std::string::npos || wire.compare(0, 9, "HTTP/1.1 ") != 0)
        return response;
    // "HTTP/1.1 404 Not Found" gives 404.
    response.status = std::stoi(wire.substr(9, 3));
    std::size_t line = wire.find("\r\n") + 2;
    while (line < end) {
        const auto next = wire.find("\r\n", line);
        const std::string header = wire.substr(line, next - line);
        const auto colon = header.find(':');
        std::string name = header.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        response.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
        line = next + 2;
    }
    // The body is whatever followed the blank line; Content-Length is not consulted.
    response.body = wire.substr(end + 4);
    return response;
}

} // namespace wp::test
