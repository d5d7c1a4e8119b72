#pragma once

#include <functional>

namespace wp {

// Runs work on the Qt main thread's event loop, always later (never inline),
// in the order it was posted. The event loop runs it in slices of a few
// milliseconds and turns in between, so a burst of posts from many streams
// never holds back painting, input or timers for long. The hand-over goes
// through a std::mutex of ours so that ThreadSanitizer sees the ordering Qt's
// own futex-based queue hides. Work posted before a QCoreApplication exists
// runs with the first post after it.
class MainThread {
public:
    static void post(std::function<void()> work);
    static bool isCurrent();
    // Runs everything posted so far; what is posted meanwhile waits for its
    // turn (tests and shutdown; main thread only).
    static void drain();
};

} // namespace wp
