#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <thread>

namespace wp::test {

// A listening socket on 127.0.0.1 whose own thread accepts connections and
// hands each one to the owner's handler, which then owns the socket. The
// stand-in servers of the tests are built on it.
class LoopbackListener {
public:
    using Handler = std::function<void(int socket)>;

    explicit LoopbackListener(Handler handler);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    // Stops accepting and waits for the accepting thread, so the handler runs
    // no more; once set, stopping() tells long handlers to give up.
    void stop();
    bool stopping() const { return mStop.load(); }

    int port() const { return mPort; }
    int accepted() const { return mAccepted.load(); }

    // Reads a request up to its blank line, waiting at most two seconds for
    // each part; empty when the peer goes or stays silent first.
    static QByteArray readHead(int socket);

private:
    void acceptLoop();

    const Handler mHandler;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mAccepted{0};
    std::thread mThread;
};

} // namespace wp::test
