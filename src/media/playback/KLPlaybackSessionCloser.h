#pragma once

#include <QObject>

#include <chrono>
#include <memory>

namespace wp::media {
class PlaybackSession;
}

// Keeps a playback session that its owner let go of alive until it has
// closed at the server, then deletes it; its owner hears nothing more from
// it. The session closes itself (an open on its way is closed once it has
// answered); the closer only keeps it. Lives on the application, not on a
// window, so a window that goes still closes its sessions.
// Threads: main thread only, as sessions report there.
class KLPlaybackSessionCloser final : public QObject {
    Q_OBJECT

public:
    // Takes the session over; the closer deletes itself when done.
    static void closeAndRelease(std::unique_ptr<wp::media::PlaybackSession> session);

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
    explicit KLPlaybackSessionCloser(std::unique_ptr<wp::media::PlaybackSession> session);
    ~KLPlaybackSessionCloser() override;

    void finish();

    std::unique_ptr<wp::media::PlaybackSession> session_;
    bool finished_ = false;
};
