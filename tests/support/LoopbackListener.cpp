/*
 * Opens a TCP socket on loopback at a port the system chooses and reads that port back. It then
 * starts a thread that accepts connections and hands each one to the handler. The loop polls with
 * a 20 ms limit, so a stop is seen within about that long.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wp::test {

LoopbackListener::LoopbackListener(Handler handler) : mHandler(std::move(handler))
{
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port is left at 0, so bind takes any free port, and getsockname below reads which one it
    // got.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mListen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(mListen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(mListen, reinterpret_cast<sockaddr *>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    // The thread starts last, after mPort is set, so port() is already valid when the accepting
    // starts.
    mThread = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener()
{
    stop();
    ::close(mListen);
}

void LoopbackListener::stop()
{
    mStop.store(true);
    if (mThread.joinable())
        mThread.join();
}

void LoopbackListener::acceptLoop()
{
    while (!mStop.load()) {
        pollfd p{mListen, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int socket = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++mAccepted;
        // The handler runs on the accepting thread, so a slow handler holds back the next accept.
        mHandler(socket);
    }
}

QByteArray LoopbackListener::readHead(int socket)
{
    QByteArray head;
    char buffer[1024];
    while (!head.contains("\r\n\r\n")) {
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return {};
        const ssize_t n = ::read(socket, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        head.append(buffer, n);
    }
    return head;
}

} // namespace wp::test
