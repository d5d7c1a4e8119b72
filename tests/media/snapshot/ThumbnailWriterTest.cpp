#include "EventLoop.h"

#include "media/snapshot/PlaybackThumbnailFile.h"
#include "media/snapshot/PlaybackThumbnailWriter.h"

#include <QDir>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Noise compresses badly: each PNG takes a while to encode and is written in
// many pieces, a wide window for a reader to catch a file half-written.
QImage noise(int width, int height, quint32 seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return picture;
}

TEST(PlaybackThumbnailWriter, AFileIsNeverSeenHalfWrittenAndEachWriteIsAnsweredOnTheMainThread)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const QString folder = PlaybackThumbnailFile::folder();
    ASSERT_TRUE(folder.startsWith(cache.path()));

    constexpr int kFiles = 4;
    const QSize size(1600, 1200);
    std::atomic<bool> done{false};
    std::atomic<int> incomplete{0};
    std::atomic<int> checked{0};
    // Reads every thumbnail it finds, over and over, while they are written.
    std::thread reader([&] {
        while (!done.load()) {
            for (const QString &name : QDir(folder).entryList({QStringLiteral("tb-*.png")}, QDir::Files)) {
                QImageReader file(QDir(folder).filePath(name), "PNG");
                const QImage read = file.read();
                if (read.size() != size)
                    ++incomplete;
                ++checked;
            }
        }
    });

    std::vector<bool> answers;
    bool offMainThread = false;
    {
        PlaybackThumbnailWriter writer;
        for (int i = 0; i < kFiles; ++i)
            writer.write(noise(size.width(), size.height(), quint32(i)), QStringLiteral("tb-[test]-ch[0]-%1").arg(i),
                         [&](bool written) {
                             offMainThread = offMainThread || !wp::MainThread::isCurrent();
                             answers.push_back(written);
                         });
        // A name that cannot be a file is answered too.
        writer.write(noise(4, 4, 9), QStringLiteral("no-such-folder/tb-x"), [&](bool written) {
            answers.push_back(written);
        });
        EXPECT_TRUE(wp::test::spinUntil([&] { return answers.size() == kFiles + 1; }, std::chrono::seconds(60)));
    }
    done = true;
    reader.join();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(offMainThread);
    EXPECT_GT(checked.load(), 0);
    EXPECT_EQ(incomplete.load(), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), kFiles) << "no temporary file is left";
    qunsetenv("XDG_CACHE_HOME");
}

// The caller may let go of its picture at any moment, also after the
// writer's thread has read it: the pixels are then freed after the written
// answer's hand-over, not under the writer's reading (ThreadSanitizer watches
// them).
TEST(PlaybackThumbnailWriter, TheCallerLetsGoOfItsPictureWhenItLikes)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    bool written = false;
    {
        PlaybackThumbnailWriter writer;
        {
            const QImage held = noise(320, 240, 1);
            writer.write(held, QStringLiteral("tb-[test]-ch[0]-held"), [&](bool ok) { written = ok; });
            // A plain sleep gives the writer's thread time to read the picture;
            // turning the event loop would take its answer, which orders the two
            // threads and would hide what the sanitizer looks for.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_TRUE(wp::test::spinUntil([&] { return written; }));
    }
    qunsetenv("XDG_CACHE_HOME");
}

} // namespace
