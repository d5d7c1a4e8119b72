#pragma once

#include <cstddef>

// Keeps the large buffers of decoded pictures (a 1080p picture is 3 MB in
// YUV and 8 MB in RGB32, made and freed by one decoding thread per stream)
// out of glibc's arenas. By default glibc raises its mapping threshold to the
// size of the first such buffer freed; from then on they come from the arena
// of the thread that asks, and a freed one stays with that arena. With a
// thread per stream, and new ones at every login, playback and reconnection,
// the arenas kept growing with memory the program had already freed. A fixed
// threshold gives every buffer of kThreshold bytes or more a mapping of its
// own, returned to the system when freed; the picture pools (PictureBufferPool
// and libavcodec's frame pools) reuse theirs, so few are mapped anew.
//
// Threads: install() once at start, on the main thread; it holds for the
// whole process. Without glibc it does nothing.
class LargeBufferAllocation {
public:
    static constexpr std::size_t kThreshold = std::size_t(1) << 20;

    static void install();
};
