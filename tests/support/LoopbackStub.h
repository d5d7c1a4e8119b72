#pragma once

#include "LoopbackListener.h"

#include <QByteArray>

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace wp::test {

// A bare HTTP server on 127.0.0.1 for the operation tests: it either answers
// every request with a fixed reply or accepts and never answers.
class LoopbackStub {
public:
    enum class Mode { Reply, Stall };

    explicit LoopbackStub(Mode mode, QByteArray body = {})
        : mMode(mode)
        , mBody(std::move(body))
    {
    }

    ~LoopbackStub()
    {
        mListener.stop();
        for (int socket : mHeld)
            ::close(socket);
    }

    LoopbackStub(const LoopbackStub &) = delete;
    LoopbackStub &operator=(const LoopbackStub &) = delete;

    int port() const { return mListener.port(); }
    int accepted() const { return mListener.accepted(); }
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
    void serve(int socket)
    {
        const QByteArray head = LoopbackListener::readHead(socket);
        if (!head.isEmpty()) {
            std::lock_guard g(mLock);
            mLastHead = head;
        }
        if (mMode == Mode::Stall) {
            // The head is read (so a test can tell the request is waiting for
            // its reply), then nothing is answered.
            mHeld.push_back(socket);
            return;
        }
        if (!head.isEmpty())
            answer(socket);
        ::close(socket);
    }

    void answer(int socket) const
    {
        const QByteArray reply = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                 QByteArray::number(mBody.size()) + "\r\n\r\n" + mBody;
        qsizetype sent = 0;
        while (sent < reply.size()) {
            const ssize_t n = ::send(socket, reply.constData() + sent, std::size_t(reply.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    const Mode mMode;
    const QByteArray mBody;
    std::vector<int> mHeld; // the accepting thread only, then the destructor after it stopped
    mutable std::mutex mLock;
    QByteArray mLastHead;
    LoopbackListener mListener{[this](int socket) { serve(socket); }}; // last: it starts the thread
};

} // namespace wp::test
