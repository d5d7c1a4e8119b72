/*
 * Checks how snapshot and thumbnail names are built. KLSnapshotCommandGenerator spreads a count of
 * times evenly over a range of local times and hands them out one at a time as seek commands or
 * timestamps; each time taken also becomes the current file name. safeFileNamePart rewrites text
 * from a server into a single path component. PlaybackThumbnailFile writes a PNG under the cache
 * folder and replaces any earlier file of the same name. Times are built in local time, so the
 * expected strings hold in any time zone.
 */
#include "media/snapshot/KLSnapshotCommandGenerator.h"
#include "media/snapshot/PlaybackThumbnailFile.h"
#include "media/snapshot/SafeFileName.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The day defaults to 13 December 2026; the truncation case passes 12 so that its range crosses
// midnight.
QDateTime local(int hour, int minute, int second, int day = 13)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

struct TimeListCase {
    const char *name;
    int count;
    QDateTime from;
    QDateTime to;
    int expectedSize;
    const char *first;
    const char *last;
};

TEST(KLSnapshotCommandGenerator, TimeListIsEvenlySpacedInLocalTime)
{
    // Taking "48 over a day": 00:00 to 23:59 is 86340 s, and 86340/48 = 1798.75 truncates to 1798
    // s. The first time is one step after the start (00:29:58), and the 48th is 86304 s in
    // (23:58:24), not the range end. For the truncation case, 10 s/3 truncates to 3 s, which gives
    // 00:00:02 and 00:00:08.
    const TimeListCase cases[] = {
        {"48 over a day: step 1798 s", 48, local(0, 0, 0), local(23, 59, 0), 48, "20261213002958", "20261213235824"},
        {"count 0 gives one time at the range end", 0, local(10, 0, 0), local(10, 10, 0), 1, "20261213101000",
         "20261213101000"},
        {"a negative count too", -5, local(10, 0, 0), local(10, 10, 0), 1, "20261213101000", "20261213101000"},
        {"a range shorter than the count: every time is the start", 48, local(10, 0, 0), local(10, 0, 30), 48,
         "20261213100000", "20261213100000"},
        {"the step is truncated to whole seconds", 3, local(23, 59, 59, 12), local(0, 0, 9), 3, "20261213000002",
         "20261213000008"},
    };
    for (const TimeListCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are the address, the port, the channel (it shows up as ch[n] in file
        // names), the count and the range.
        KLSnapshotCommandGenerator generator(QStringLiteral("192.0.2.7"), 80, 2, c.count, c.from, c.to);
        const QStringList times = generator.remainingTimeStamps();
        ASSERT_EQ(times.size(), c.expectedSize);
        EXPECT_EQ(times.first(), c.first);
        EXPECT_EQ(times.last(), c.last);
    }
}

TEST(KLSnapshotCommandGenerator, EachTimeTakenNamesItsFileAndSeekCommand)
{
    // Two times over ten minutes give a step of 300 s, so the times are 10:05:00 and 10:10:00.
    KLSnapshotCommandGenerator generator(QStringLiteral("192.0.2.7"), 8080, 3, 2, local(10, 0, 0), local(10, 10, 0));
    EXPECT_EQ(generator.serverIP(), "192.0.2.7");
    EXPECT_EQ(generator.serverPort(), 8080);
    EXPECT_TRUE(generator.getFileName().isEmpty());
    // The session id given here goes into every seek command that follows.
    generator.generatorBySession(QStringLiteral("S42"));

    // Taking the seek command uses up the first time and names the file after it; taking only the
    // timestamp uses up the next; once the list is empty both return no value, and the file name
    // keeps the last time taken.
    EXPECT_EQ(generator.getSeekgCommand(), QStringLiteral("cmd=seek&session=S42&seek_time=20261213100500"));
    EXPECT_EQ(generator.getFileName(), "tb-[192.0.2.7]-ch[3]-20261213100500");
    EXPECT_EQ(generator.getSeekgTimeStamp(), QStringLiteral("20261213101000"));
    EXPECT_EQ(generator.getFileName(), "tb-[192.0.2.7]-ch[3]-20261213101000");
    EXPECT_FALSE(generator.getSeekgTimeStamp().has_value());
    EXPECT_FALSE(generator.getSeekgCommand().has_value());
    EXPECT_EQ(generator.getFileName(), "tb-[192.0.2.7]-ch[3]-20261213101000") << "the last name stays";
}

// The cases show the rules: slashes, backslashes and control characters become underscores; a dot
// followed by another dot becomes an underscore; an empty name becomes "_"; colons and non-ASCII
// letters stay as they are.
TEST(SafeFileName, NamesCannotLeaveTheirFolder)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"nvr.example:8443", "nvr.example:8443"},
        {"../../etc/passwd", "_.__._etc_passwd"},
        {"a/b\\c", "a_b_c"},
        {"...", "__."},
        {"cam\n1\x01", "cam_1_"},
        {"", "_"},
        {"Entrée 東", "Entrée 東"},
    };
    for (const auto &c : cases) {
        const QString safe = wp::media::safeFileNamePart(c.in);
        EXPECT_EQ(safe, c.out) << c.in.toStdString();
        // Whatever the input, the result holds neither ".." nor "/", the two things that could
        // reach outside the folder.
        EXPECT_FALSE(safe.contains(QLatin1String(".."))) << c.in.toStdString();
        EXPECT_FALSE(safe.contains(QLatin1Char('/'))) << c.in.toStdString();
    }
}

TEST(PlaybackThumbnailFile, PngInTheCacheFolderReplacesTheOldOne)
{
    // Test mode makes QStandardPaths return test-only folders, so the user's real cache folder is
    // not touched.
    QStandardPaths::setTestModeEnabled(true);
    const QString name = PlaybackThumbnailFile::fileName(QStringLiteral("../192.0.2.9"), 0, "20261213101000");
    EXPECT_EQ(name, "tb-[_._192.0.2.9]-ch[0]-20261213101000");
    const QString path = PlaybackThumbnailFile::path(name);
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/" + name + ".png");
    // A file left by an earlier run is removed first, so it cannot make the read-back pass on its
    // own.
    QFile::remove(path);

    QImage red(32, 24, QImage::Format_RGB888);
    red.fill(Qt::red);
    ASSERT_TRUE(PlaybackThumbnailFile::write(red, name));
    QImage blue(16, 12, QImage::Format_RGB888);
    blue.fill(Qt::blue);
    // The second, smaller blue picture must take the place of the red one; the read-back checks
    // both its size and its colour.
    ASSERT_TRUE(PlaybackThumbnailFile::write(blue, name));

    QImage read(path, "PNG");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(16, 12));
    EXPECT_EQ(read.pixelColor(0, 0), QColor(Qt::blue));
    // A null image writes nothing and reports false.
    EXPECT_FALSE(PlaybackThumbnailFile::write(QImage(), name));
    QFile::remove(path);
}

} // namespace
