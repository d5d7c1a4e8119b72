// The playback panel's day arithmetic, picture times, the files of a day and
// the thumbnail choice, as plain functions.
#include "ScopedTimeZone.h"
#include "ui/playback/PlaybackDay.h"
#include "ui/playback/PlaybackThumbnailLookup.h"
#include "media/snapshot/PlaybackThumbnailFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wp::test::ScopedTimeZone;
using wp::ui::PlaybackDay;
using wp::ui::PlaybackThumbnailLookup;

namespace {

// A label is the date as year, month and day joined by dots, with month and day padded to two
// digits. fromLabel returns an invalid QDate for any other text, as the loop below checks.
TEST(PlaybackDay, LabelRoundTripsAndRefusesOtherTexts)
{
    EXPECT_EQ(PlaybackDay::label(QDate(2014, 3, 5)), QStringLiteral("2014.03.05"));
    EXPECT_EQ(PlaybackDay::fromLabel(QStringLiteral("2014.03.05")), QDate(2014, 3, 5));
    EXPECT_EQ(PlaybackDay::fromLabel(PlaybackDay::label(QDate(2014, 12, 31))), QDate(2014, 12, 31));
    // The refused texts are: empty text, dashes in place of dots, a missing day, a month of 13 and
    // letters in place of digits.
    for (const char *text : {"", "2014-03-05", "2014.03", "2014.13.01", "x.y.z"})
        EXPECT_FALSE(PlaybackDay::fromLabel(QString::fromLatin1(text)).isValid()) << text;
}

// A day runs from its local midnight to the next, whatever its length, so
// stepping through the days of a daylight-saving change neither skips nor
// repeats one.
TEST(PlaybackDay, WindowRunsFromMidnightToTheNextLocalMidnight)
{
    // One case per zone and day: the expected length of the day in hours and its expected first
    // instant, with the zone's offset written into the text.
    struct Case {
        const char *zone;
        QDate day;
        qint64 hours;
        const char *start; // ISO with offset
    };
    // In Berlin the offset at midnight is +01:00 on 30 March and +02:00 the next day, so that day
    // has 23 hours (82800 s). On 26 October it goes back from +02:00 to +01:00, so that day has 25
    // hours (90000 s).
    const Case cases[] = {
        {"UTC", {2014, 3, 30}, 24, "2014-03-30T00:00:00Z"},
        {"Europe/Berlin", {2014, 3, 30}, 23, "2014-03-30T00:00:00+01:00"},
        {"Europe/Berlin", {2014, 3, 31}, 24, "2014-03-31T00:00:00+02:00"},
        {"Europe/Berlin", {2014, 10, 26}, 25, "2014-10-26T00:00:00+02:00"},
        {"Europe/Berlin", {2014, 10, 27}, 24, "2014-10-27T00:00:00+01:00"},
    };
    for (const Case &c : cases) {
        const ScopedTimeZone zone(c.zone);
        // The window is taken after the zone is set, so its midnights are those of c.zone.
        const PlaybackDay::Window window = PlaybackDay::window(c.day);
        EXPECT_EQ(window.start, QDateTime::fromString(QString::fromLatin1(c.start), Qt::ISODate))
            << c.zone << " " << c.start;
        EXPECT_EQ(window.start.secsTo(window.end), c.hours * 3600) << c.zone << " " << c.start;
        // Each window ends exactly where the next day's begins, so stepping day by day neither
        // skips nor counts a second twice.
        EXPECT_EQ(window.end, PlaybackDay::window(c.day.addDays(1)).start) << "days follow each other";
    }
}

TEST(PlaybackDay, PictureTimeIsTheLocalTimeOfTheUtcStamp)
{
    {
        // The UTC zone sits in its own block so that it is set before the Berlin zone below.
        const ScopedTimeZone zone("UTC");
        EXPECT_EQ(PlaybackDay::timeOfPicture(QStringLiteral("2014-04-21 10:05:30")), QStringLiteral("10:05:30"));
    }
    const ScopedTimeZone zone("Europe/Berlin");
    // In April Berlin is at +02:00, so 10:05:30 UTC gives 12:05:30. In January it is at +01:00, so
    // 23:30 UTC falls at 00:30 of the next day, and only the clock time is returned.
    EXPECT_EQ(PlaybackDay::timeOfPicture(QStringLiteral("2014-04-21 10:05:30")), QStringLiteral("12:05:30"));
    EXPECT_EQ(PlaybackDay::timeOfPicture(QStringLiteral("2014-01-21 23:30:00")), QStringLiteral("00:30:00"));
    // Each of these stamps gives an empty result: empty text, a time alone, no seconds, a "T"
    // separator with a one-digit second, and text that is not a stamp at all.
    for (const char *stamp : {"", "10:05:30", "2014-04-21 10:05", "2014-04-21T10:05:3", "garbage-garbage-xx"})
        EXPECT_FALSE(PlaybackDay::timeOfPicture(QString::fromLatin1(stamp))) << stamp;
}

TEST(PlaybackDay, RecordingsOfDayKeepOnlyThatDaysFiles)
{
    const QStringList entries{
        QStringLiteral("/record_nvr/channel1/2014-04-20/23/2014-04-20 23-00-00~23-59-59.avi"),
        QStringLiteral("/record_nvr/channel1/2014-04-21/08/2014-04-21 08-00-00~08-15-00.avi"),
        QStringLiteral("/record_nvr/channel1/2014-04-21/23/2014-04-21 23-30-00~23-59-59.avi"),
        QStringLiteral("/record_nvr/channel1/2014-04-22/00/2014-04-22 00-00-00~00-10-00.avi"),
    };
    // Only the two entries of 21 April are kept, in their given order. The 23:00 file of the day
    // before and the 00:00 file of the day after are dropped.
    EXPECT_EQ(PlaybackDay::recordingsOfDay(entries, QDate(2014, 4, 21)), entries.mid(1, 2));
}

// The fixture writes empty thumbnail files into a temporary folder and looks them up there.
class ThumbnailLookup : public ::testing::Test {
protected:
    // Creates an empty file whose name is the one PlaybackThumbnailFile gives for the server,
    // channel and time, plus ".png". Its ASSERT ends only this helper.
    void touch(const QString &server, int channel, const char *time) const
    {
        QFile file(QDir(folder.path()).filePath(PlaybackThumbnailFile::fileName(server, channel,
                                                                                 QString::fromLatin1(time)) +
                                                  QStringLiteral(".png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString find(int channel, const char *time, qint64 near) const
    {
        const QString path = PlaybackThumbnailLookup::find(folder.path(), QStringLiteral("10.0.0.7"), channel,
                                                           QString::fromLatin1(time), near);
        return path.isEmpty() ? QString() : QFileInfo(path).completeBaseName().section(QLatin1Char('-'), -1);
    }

    QTemporaryDir folder;
};

// The thumbnail nearest the dragged time, of this server, channel and day,
// when one lies within the given distance; else none.
TEST_F(ThumbnailLookup, NearestOfTheChannelAndDayWithinTheDistance)
{
    for (const char *time : {"20140421080000", "20140421083000", "20140421100000", "20140421235950"})
        touch(QStringLiteral("10.0.0.7"), 1, time);
    touch(QStringLiteral("10.0.0.7"), 1, "20140420235950");  // the day before
    touch(QStringLiteral("10.0.0.7"), 10, "20140421080400"); // channel 10 is not channel 1
    touch(QStringLiteral("10.0.0.8"), 1, "20140421080400");  // nor another server's

    // Worked cases at a distance of 1800 s. 08:03:43 is 223 s after 08:00:00 and 1577 s before
    // 08:30:00, so 08:00:00 wins. 08:15:00 is 900 s from both, and the earlier is taken. 09:00:00
    // is exactly 1800 s after 08:30:00, and that still counts. 09:15:01 is 2701 s and 2699 s from
    // its two neighbours, so it finds nothing.
    const struct {
        int channel;
        const char *dragged;
        qint64 near;
        const char *found; // "" for none
    } cases[] = {
        {1, "20140421080343", 1800, "20140421080000"},
        {1, "20140421081600", 1800, "20140421083000"},
        {1, "20140421081500", 1800, "20140421080000"}, // as near as the next: the earlier
        {1, "20140421090000", 1800, "20140421083000"}, // one spacing away is near
        {1, "20140421091501", 1800, ""},               // farther off than that from both
        {1, "20140421000010", 1800, ""},               // the day before's last lies 20 s back
        {1, "20140421235959", 1800, "20140421235950"},
        {1, "20140421080004", 5, "20140421080000"},
        {1, "20140421080006", 5, ""},
        {10, "20140421080343", 1800, "20140421080400"},
        {1, "2014042108", 1800, ""}, // not a snapshot time
    };
    for (const auto &c : cases)
        EXPECT_EQ(find(c.channel, c.dragged, c.near), QString::fromLatin1(c.found))
            << "channel " << c.channel << " at " << c.dragged << " within " << c.near;
}

// A time sent into a gap lands on the next recording, as the recorder skips it.
TEST(PlaybackDay, ATimeInAGapLandsOnTheNextRecording)
{
    // Three recordings: 12:00 to 12:10, 15:30 to 16:00 and 23:00 to 23:59:59. A line that names no
    // recording sits among them and changes none of the results.
    const QStringList entries{
        QStringLiteral("/record_nvr_alarm/channel1/2014-04-21/12/2014-04-21 12-00-00~12-10-00.avi"),
        QStringLiteral("/record_nvr_alarm/channel1/2014-04-21/15/2014-04-21 15-30-00~16-00-00.avi"),
        QStringLiteral("/record_nvr/channel1/2014-04-21/23/2014-04-21 23-00-00~23-59-59.avi"),
        QStringLiteral("not an entry"),
    };
    // A time inside a recording stays where it is. A time in a gap moves to the start of the next
    // recording. A recording's end time moves on as well, so 12:10 lands on 15:30 and 16:00 lands
    // on 23:00, yet 23:59:59 stays.
    const struct {
        QTime time;
        std::optional<QTime> landed;
    } cases[] = {
        {QTime(0, 30), QTime(12, 0)},    {QTime(12, 5), QTime(12, 5)},    {QTime(12, 10), QTime(15, 30)},
        {QTime(16, 0), QTime(23, 0)},    {QTime(23, 59, 59), QTime(23, 59, 59)}, {QTime(11, 59, 59), QTime(12, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlaybackDay::recordedFrom(entries, c.time), c.landed) << c.time.toString().toStdString();
    // With no recording starting after the time, and with no entries at all, the result is empty.
    EXPECT_EQ(PlaybackDay::recordedFrom(entries.mid(0, 2), QTime(16, 0)), std::nullopt) << "nothing after it";
    EXPECT_EQ(PlaybackDay::recordedFrom({}, QTime(16, 0)), std::nullopt);
}

} // namespace
