/*
 * Lets a request handler notice that its client has gone, and cut the connection. The constructor
 * finds the request's socket by scanning /proc/self/fd for a connected socket whose local and peer
 * ports match the request's. When none matches it keeps -1, and then peerLeft always reports false
 * and cut does nothing. waitForPeerToLeave checks every 50 ms until the peer leaves, the stop
 * signal reports, or the limit passes.
 */
#include "ConnectionWatch.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <memory>

namespace {

int portOf(const sockaddr_storage &address)
{
    // Any other address family gives -1, which matches no real port.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

// The worker thread handling the request owns its socket until the handler
// returns, so the descriptor found here stays valid while we use it.
int findSocket(int localPort, int remotePort)
{
    struct DirClose { void operator()(DIR *d) const { closedir(d); } };
    std::unique_ptr<DIR, DirClose> dir(opendir("/proc/self/fd"));
    if (!dir)
        return -1;
    while (const dirent *entry = readdir(dir.get())) {
        const int fd = std::atoi(entry->d_name);
        // Skips the standard streams. "." and ".." parse to 0 and are skipped too.
        if (fd <= 2)
            continue;
        sockaddr_storage local{}, remote{};
        socklen_t localSize = sizeof local, remoteSize = sizeof remote;
        // Descriptors that are not connected sockets fail getsockname or getpeername and are
        // skipped.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0
            || getpeername(fd, reinterpret_cast<sockaddr *>(&remote), &remoteSize) != 0)
            continue;
        // Only the ports are matched, not the addresses.
        if (portOf(local) == localPort && portOf(remote) == remotePort)
            return fd;
    }
    return -1;
}

} // namespace

ConnectionWatch::ConnectionWatch(const httplib::Request &request)
    : mSocket(findSocket(request.local_port, request.remote_port))
{
}

void ConnectionWatch::waitForPeerToLeave(std::chrono::milliseconds limit, const StopSignal &stop) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    constexpr auto step = std::chrono::milliseconds(50);
    // An already expired limit returns at once without checking.
    while (std::chrono::steady_clock::now() < deadline) {
        if (peerLeft() || stop.waitFor(step))
            return;
    }
}

bool ConnectionWatch::peerLeft() const
{
    if (mSocket < 0)
        return false;
    // A zero timeout makes poll only look, never wait.
    pollfd watched{mSocket, POLLIN | POLLRDHUP, 0};
    if (poll(&watched, 1, 0) <= 0)
        return false;
    // Hangup, error or an invalid descriptor means the peer is gone.
    if (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
        return true;
    char byte;
    // Readable without a hangup flag: a peek of 0 bytes is an orderly close. Pending data, or
    // nothing to read yet, means the peer is still there.
    return recv(mSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void ConnectionWatch::cut() const
{
    // shutdown ends both directions without closing the descriptor, which the worker thread
    // handling the request still owns.
    if (mSocket >= 0)
        shutdown(mSocket, SHUT_RDWR);
}
