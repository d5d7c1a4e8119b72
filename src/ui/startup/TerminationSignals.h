#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly end: the signal only marks the
// request, and the event loop then runs `terminate` (which closes the
// windows), so that the program closes its playback sessions, ends a
// running export without leaving a partial file, and ends as its last window
// closes. While the request stands, windows close without asking.
//
// Threads: made, used and destroyed on the main thread; the signal handler
// only writes a byte to a socket. One at a time per process; the previous
// handlers come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> terminate, QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // Whether a termination signal has arrived.
    static bool requested();
    // Closes every window shown, also past one that will not close (a
    // progress sheet goes with its window).
    static void closeEveryWindow();

private:
    void signalArrived();

    std::function<void()> terminate_;
    QSocketNotifier *notifier_ = nullptr;
};
