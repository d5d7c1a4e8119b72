#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace wp::test {

// A bare HTTP listener on 127.0.0.1 for the operation tests: it either answers
// every request with a fixed reply or accepts and never answers.
class LoopbackStub {
public:
    enum class Mode { Reply, Stall };

    explicit LoopbackStub(Mode mode, QByteArray body = {})
        : mMode(mode)
        , mBody(std::move(body))
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(mListen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(mListen, reinterpret_cast<sockaddr *>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        mThread = std::thread([this] { serve(); });
    }

    ~LoopbackStub()
    {
        mStop.store(true);
        mThread.join();
        for (int fd : mHeld)
            ::close(fd);
        ::close(mListen);
    }

    LoopbackStub(const LoopbackStub &) = delete;
    LoopbackStub &operator=(const LoopbackStub &) = delete;

    int port() const { return mPort; }
    int accepted() const { return mAccepted.load(); }
    QByteArray lastRequestHead() const
    {
        std::lock_guard g(mLock);
        return mLastHead;
    }

    // A port on which nothing listens (taken and given back at once).
    static int closedPort()
    {
        LoopbackStub probe(Mode::Stall);
        return probe.port();
    }

private:
    void serve()
    {
        while (!mStop.load()) {
            pollfd p{mListen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(mListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++mAccepted;
            if (mMode == Mode::Stall) {
                // The head is read (so a test can tell the request is waiting for
                // its reply), then nothing is answered.
                readHead(fd);
                mHeld.push_back(fd);
                continue;
            }
            answer(fd);
            ::close(fd);
        }
    }

    bool readHead(int fd)
    {
        QByteArray head;
        char buffer[1024];
        while (!head.contains("\r\n\r\n")) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            head.append(buffer, n);
        }
        std::lock_guard g(mLock);
        mLastHead = head;
        return true;
    }

    void answer(int fd)
    {
        if (!readHead(fd))
            return;
        const QByteArray reply = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                 QByteArray::number(mBody.size()) + "\r\n\r\n" + mBody;
        qsizetype sent = 0;
        while (sent < reply.size()) {
            const ssize_t n = ::write(fd, reply.constData() + sent, std::size_t(reply.size() - sent));
            if (n <= 0)
                return;
            sent += n;
        }
    }

    const Mode mMode;
    const QByteArray mBody;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mAccepted{0};
    std::vector<int> mHeld; // serve thread only, then the destructor after join
    mutable std::mutex mLock;
    QByteArray mLastHead;
    std::thread mThread;
};

} // namespace wp::test
