#pragma once

#include "LoopbackListener.h"

#include "service/records/GuardedProperty.h"

#include <QByteArray>
#include <QList>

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

    explicit PlaybackStreamStub(Reply reply) : mReply(std::move(reply)) {}

    ~PlaybackStreamStub()
    {
        mListener.stop();
        for (std::thread &connection : mConnections)
            connection.join();
    }

    PlaybackStreamStub(const PlaybackStreamStub &) = delete;
    PlaybackStreamStub &operator=(const PlaybackStreamStub &) = delete;

    int port() const { return mListener.port(); }
    int accepted() const { return mListener.accepted(); }
    // Bytes of the body written so far, over every connection.
    long long bodyBytesSent() const { return mBodyBytesSent.load(); }
    // The request lines ("GET /cgi-bin/... HTTP/1.0") in order of arrival.
    QList<QByteArray> requestLines() const
    {
        std::lock_guard g(mLock);
        return kl_record::ownCopy(mRequestLines);
    }

private:
    void serve(int socket)
    {
        // The accepting thread alone touches mConnections until the destructor stopped it.
        mConnections.emplace_back([this, socket] {
            answer(socket);
            ::close(socket);
        });
    }

    bool writeAll(int fd, const QByteArray &bytes, bool body)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (mListener.stopping())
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
        const QByteArray head = LoopbackListener::readHead(fd);
        if (head.isEmpty())
            return;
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
        while (mReply.holdOpen && !mListener.stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const Reply mReply;
    std::atomic<long long> mBodyBytesSent{0};
    std::vector<std::thread> mConnections;
    mutable std::mutex mLock;
    QList<QByteArray> mRequestLines;
    LoopbackListener mListener{[this](int socket) { serve(socket); }}; // last: it starts the thread
};

} // namespace wp::test
