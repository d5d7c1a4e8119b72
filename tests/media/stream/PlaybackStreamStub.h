#pragma once

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace wp::test {

// A playback media server on 127.0.0.1 reduced to its wire: every GET is
// answered "200" with the same body, written as separate pieces with a short
// pause between them (so that each arrives as a chunk of its own), after
// which the reply ends or, with holdOpen, stays open and silent.
class PlaybackStreamStub {
public:
    struct Reply {
        QList<QByteArray> pieces;
        bool holdOpen = false;
        std::chrono::milliseconds gap{15};
    };

    explicit PlaybackStreamStub(Reply reply) : mReply(std::move(reply))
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

    ~PlaybackStreamStub()
    {
        mStop.store(true);
        mThread.join();
        for (std::thread &connection : mConnections)
            connection.join();
        ::close(mListen);
    }

    PlaybackStreamStub(const PlaybackStreamStub &) = delete;
    PlaybackStreamStub &operator=(const PlaybackStreamStub &) = delete;

    int port() const { return mPort; }
    int accepted() const { return mAccepted.load(); }
    // Bytes of the body written so far, over every connection.
    long long bodyBytesSent() const { return mBodyBytesSent.load(); }
    // The request lines ("GET /cgi-bin/... HTTP/1.0") in order of arrival.
    QList<QByteArray> requestLines() const
    {
        std::lock_guard g(mLock);
        return mRequestLines;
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
            // The serve thread alone touches mConnections until the destructor joins it.
            mConnections.emplace_back([this, fd] {
                answer(fd);
                ::close(fd);
            });
        }
    }

    bool writeAll(int fd, const QByteArray &bytes, bool body)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (mStop.load())
                return false;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue; // a reader that paused: wait for room, or for the end
            const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
            if (body)
                mBodyBytesSent += n;
        }
        return true;
    }

    void answer(int fd)
    {
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        QByteArray head;
        char buffer[1024];
        while (!head.contains("\r\n\r\n")) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            head.append(buffer, n);
        }
        {
            std::lock_guard g(mLock);
            mRequestLines.append(head.left(head.indexOf("\r\n")));
        }
        if (!writeAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n", false))
            return;
        for (const QByteArray &piece : mReply.pieces) {
            std::this_thread::sleep_for(mReply.gap);
            if (!writeAll(fd, piece, true))
                return;
        }
        while (mReply.holdOpen && !mStop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const Reply mReply;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mAccepted{0};
    std::atomic<long long> mBodyBytesSent{0};
    std::vector<std::thread> mConnections;
    mutable std::mutex mLock;
    QList<QByteArray> mRequestLines;
    std::thread mThread;
};

} // namespace wp::test
