#pragma once

// The main window controller's side of its window's system full-screen and
// zoom commands. Threads: main thread only; the window does not own it.
class KLWatchpostMainWindowDelegate {
public:
    virtual ~KLWatchpostMainWindowDelegate() = default;

    // The window's full-screen state after a system toggle.
    virtual void notifyToogleFullScreen(bool isFullScreen) { (void)isFullScreen; }
    virtual void notifyZoom() {}

protected:
    KLWatchpostMainWindowDelegate() = default;
    KLWatchpostMainWindowDelegate(const KLWatchpostMainWindowDelegate &) = default;
    KLWatchpostMainWindowDelegate &operator=(const KLWatchpostMainWindowDelegate &) = default;
};
