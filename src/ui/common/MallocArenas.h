#pragma once

#include <cstddef>

// Keeps what glibc's arenas hold near what the program uses. Decoded pictures
// (a 1080p one is 3 MB in YUV and 8 MB in RGB32) are made and freed by one
// decoding thread per stream, and every thread allocates from an arena of
// its own choosing. By default glibc raises its mapping threshold to the size
// of the first large buffer freed; from then on such buffers come from the
// arenas, and a freed one stays there. The frames, packets and replies of a
// login's streams leave the arenas full of free pages besides. With new
// threads at every login, playback and reconnection, resident memory grew
// with memory the program had already freed.
//
// Threads: keepLargeBuffersOut() once at start, on the main thread; it holds
// for the whole process. giveBackFreedPages() on any thread. Without glibc
// both do nothing.
class MallocArenas {
public:
    static constexpr std::size_t kLargeBuffer = std::size_t(1) << 20;

    // Every buffer of kLargeBuffer bytes or more gets a mapping of its own,
    // returned to the system when freed. The picture pools (PictureBufferPool
    // and libavcodec's frame pools) reuse theirs, so few are mapped anew.
    static void keepLargeBuffersOut();
    // Returns the arenas' free pages to the system: after a logout, which
    // frees all that a login's windows and streams held. It walks every
    // arena under its lock: about a tenth of a second on a busy machine.
    static void giveBackFreedPages();
};
