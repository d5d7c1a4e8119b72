#include "ui/common/MallocArenas.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Called through a pointer the compiler cannot see through, so that no
// allocation below is optimised away. (Unused where the checks are skipped.)
[[maybe_unused]] void *(*volatile allocate)(std::size_t) = std::malloc;
[[maybe_unused]] void (*volatile release)(void *) = std::free;

constexpr std::size_t kMegabyte = std::size_t(1) << 20;

// Memory in mappings of their own, which free() gives back to the system.
[[maybe_unused]] std::size_t mappedBytes()
{
#if defined(__GLIBC__)
    return mallinfo2().hblkhd;
#else
    return 0;
#endif
}

// Resident anonymous memory of the process: what malloc holds in pages.
[[maybe_unused]] std::size_t residentAnonymousBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return std::size_t(line.mid(8).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

// The decoders' picture buffers: a 1080p picture is freed, then pictures of
// every size a stream may have come and go. Left to itself glibc raises its
// mapping threshold past 8 MB after the first free, and every buffer after it
// stays in an arena when freed.
TEST(MallocArenas, PictureBuffersAreMappedAndGivenBackEvenAfterALargerOneWasFreed)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    MallocArenas::keepLargeBuffersOut();
    // Earlier tests may have left the arena's top free, large enough to hold
    // a picture without a mapping; trimmed, it holds none.
    MallocArenas::giveBackFreedPages();
    void *first = allocate(8 * kMegabyte + 4096);
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, 8 * kMegabyte);
    release(first);

    struct Case {
        const char *picture;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"the threshold itself", MallocArenas::kLargeBuffer},
        {"1280x720 RGB32", 1280 * 720 * 4},
        {"1920x1080 YUV 4:2:0", 1920 * 1080 * 3 / 2},
        {"1920x1080 RGB32", 1920 * 1080 * 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        const std::size_t before = mappedBytes();
        void *buffer = allocate(c.bytes);
        ASSERT_NE(buffer, nullptr);
        std::memset(buffer, 1, c.bytes);
        EXPECT_GE(mappedBytes(), before + c.bytes) << "in a mapping of its own";
        release(buffer);
        EXPECT_EQ(mappedBytes(), before) << "given back when freed";
    }

    // Smaller allocations stay in the arenas, where they are cheap.
    const std::size_t before = mappedBytes();
    void *small = allocate(MallocArenas::kLargeBuffer / 2);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(mappedBytes(), before);
    release(small);
#endif
}

// A login's frames and replies: many blocks below the threshold, freed
// while one made after them lives on, so that the free space is not at the
// arena's end and freeing alone gives nothing back.
TEST(MallocArenas, FreedPagesInsideAnArenaGoBackToTheSystem)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    constexpr std::size_t kBlock = 64 * 1024, kTotal = 64 * kMegabyte;
    std::vector<void *> blocks;
    for (std::size_t made = 0; made < kTotal; made += kBlock) {
        blocks.push_back(allocate(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, kBlock);
    }
    void *last = allocate(kBlock);
    for (void *block : blocks)
        release(block);
    const std::size_t freedButHeld = residentAnonymousBytes();

    MallocArenas::giveBackFreedPages();
    EXPECT_LE(residentAnonymousBytes() + kTotal / 2, freedButHeld);
    release(last);
#endif
}

} // namespace
