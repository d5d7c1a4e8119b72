#pragma once

#include "media/playback/KLPlaybackSessionControlManagerDelegate.h"

#include <QObject>

#include <chrono>
#include <memory>

class KLPlaybackSessionControlManager;

// Keeps a playback session manager that its window let go of alive until
// its session is closed on the server, then deletes it: a session being
// opened is closed once it is open, an open one is stopped and closed at
// once, and a manager without a session goes straight away. Its window hears
// nothing more from it. Lives on the application, not on the window, so a
// window that closes still closes its sessions.
// Threads: main thread only, as the manager reports there.
class KLPlaybackSessionCloser final : public QObject, private KLPlaybackSessionControlManagerDelegate {
    Q_OBJECT

public:
    // Takes the manager over; the closer deletes itself when done.
    static void closeAndRelease(std::unique_ptr<KLPlaybackSessionControlManager> manager);

    // Closers at work now, for tests that wait until every session is closed.
    static int pendingCount();
    // Turns the event loop until every closer is done, or `limit` has passed;
    // true when all are done. The program's end runs it after its event loop,
    // so that sessions of windows that just closed are closed on the server.
    static bool waitForAll(std::chrono::milliseconds limit);
    // Deletes the closers still at work, while the application still exists:
    // left to the application's own end, they would be deleted after it has
    // stopped being the main thread's. Their sessions stay open at the server
    // until it times them out.
    static void abandonAll();

private:
    explicit KLPlaybackSessionCloser(std::unique_ptr<KLPlaybackSessionControlManager> manager);
    ~KLPlaybackSessionCloser() override;

    void finish();

    void playbackSessionDidOpen(KLPlaybackSessionControlManager &manager) override;
    void playbackSessionDidClose(KLPlaybackSessionControlManager &) override { finish(); }
    void playbackSessionCloseSessionDidFail(KLPlaybackSessionControlManager &) override { finish(); }
    void playbackSessionStopAndClose() override { finish(); }
    void playbackSessionDidEncounterError(KLPlaybackSessionControlManager &manager, int code) override;

    std::unique_ptr<KLPlaybackSessionControlManager> m_manager;
    bool m_finished = false;
};
