#pragma once

#include "ProbeOptions.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

class KLNVRServer;
class ProbeListener;

// The login every command starts with, and the main-loop turning the
// commands wait with. Logs out when destroyed.
class ProbeSession {
public:
    explicit ProbeSession(const ProbeOptions &options);
    ~ProbeSession();
    ProbeSession(const ProbeSession &) = delete;
    ProbeSession &operator=(const ProbeSession &) = delete;

    // Logs in and waits until the login chain is quiet. Returns the exit
    // status: 0 when logged in, else the status to exit with (the reason is
    // already on standard error).
    int login();

    // Turns the main event loop until `done` holds; false when the command's
    // time-out passes first.
    bool runUntil(const std::function<bool()> &done);
    // Turns the main event loop for `milliseconds`: a span the command chose
    // (playing, a settling pause), which the time-out for answers does not cut.
    void runFor(qint64 milliseconds);
    // Turns the main event loop until `done` holds, for a few seconds even
    // when the time-out has passed: what a command owes the server before it
    // exits (closing a playback session) is not cut short by the time-out.
    bool runUntilCleanedUp(const std::function<bool()> &done);
    // Turns the main loop until the service has had no server query (and,
    // with `recordingLists`, no recording-file listing) waiting, running or
    // due later for a while, so that every answer has been stored. False on
    // the time-out.
    bool waitUntilQuiet(bool recordingLists);

    const std::shared_ptr<KLNVRServer> &server() const { return mServer; }
    const std::shared_ptr<ProbeListener> &listener() const { return mListener; }
    const ProbeOptions &options() const { return mOptions; }

    static void printError(const QString &text);

private:
    static bool turnUntil(const std::function<bool()> &done, const QElapsedTimer &clock, qint64 limitMilliseconds);

    ProbeOptions mOptions;
    std::shared_ptr<ProbeListener> mListener;
    std::shared_ptr<KLNVRServer> mServer;
    QElapsedTimer mClock;
};
