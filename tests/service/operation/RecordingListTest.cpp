/*
 * Checks how recording lists and camera-edge spans are read and kept. namesFromListing turns a
 * listing reply into the names of one step. The operation sends its path in cgiParams and passes
 * each reply to its delegate, here RecordingReports, whose texts are compared in order.
 * KLNVRChannel indexes listed files under day keys, with a separate alarm index, and picks entries
 * from a given time on. spansFromReply reads finished spans from a tagged reply, which the channel
 * keeps or drops by the generation of the request they answer.
 */
#include "service/operation/KLEdgeRecordingOperation.h"
#include "service/operation/KLGetRecFileOperation.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/records/KLNVRChannel.h"

#include "RecordingsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace wp::test;

// A listing line as the servers write it: kind, modification time and size,
// then the name from column 37 on.
QString entry(char kind, const QString &name)
{
    // The prefix is 37 characters: kind 1, space, date 10, space, time 8, space, the size 4096
    // right-aligned in a field of 14, then a space. The name therefore starts at index 37.
    return QStringLiteral("%1 2015-03-01 09:00:00 %2 ").arg(QLatin1Char(kind)).arg(4096, 14) + name;
}

// The first line is a path and the second the status, then one entry per line with a trailing
// newline. In the cases below '0' is a good status and '-1' a failed one.
QString listing(const QString &status, const QStringList &entries)
{
    return QStringLiteral("/record_nvr/channel1/2015-03-01\n%1\n%2\n").arg(status, entries.join(QLatin1Char('\n')));
}

TEST(RecFileListing, NamesFromColumn37OfTheStepsLines)
{
    // Step 0 keeps the 'D' entries and step 1 the 'F' entries, as the first two cases show.
    struct Case {
        const char *name;
        QString reply;
        int step;
        QStringList names;
        bool failed;
    };
    const QString d08 = entry('D', QStringLiteral("08"));
    const QString d09 = entry('D', QStringLiteral("09"));
    const QString file = entry('F', QStringLiteral("2015-03-01 08-00-00~08-15-00.avi"));
    const Case cases[] = {
        {"HourDirectories", listing("0", {d08, d09, file}), 0, {"08", "09"}, false},
        {"Files", listing("0", {d08, file}), 1, {"2015-03-01 08-00-00~08-15-00.avi"}, false},
        {"LineOf37IsTooShort", listing("0", {QStringLiteral("D").leftJustified(37, QLatin1Char('-')),
                                             QStringLiteral("D").leftJustified(38, QLatin1Char('-'))}),
         0, {"-"}, false},
        {"FailedStatus", listing("-1", {d08, d09}), 0, {}, true},
        {"FailedStatusKeepsLineZero", d08 + QStringLiteral("\n-1\n") + d09, 0, {"08"}, true},
        {"CarriageReturnsDropped", listing("0", {d08}).replace(QLatin1Char('\n'), QStringLiteral("\r\n")), 0,
         {"08"}, false},
        {"EveryTrailingCarriageReturnDropped",
         listing("0", {d08 + QStringLiteral("\r\r"), entry('D', QStringLiteral("\r\r"))}), 0, {"08"}, false},
        {"NamesWithASlashAreNoEntries",
         listing("0", {entry('F', QStringLiteral("../08/x.avi")), file, entry('F', QStringLiteral("a/"))}), 1,
         {"2015-03-01 08-00-00~08-15-00.avi"}, false},
    };
    for (const Case &c : cases) {
        // The flag starts at the opposite of the expected value, so the check proves the call
        // writes it either way instead of leaving it alone.
        bool failed = !c.failed;
        EXPECT_EQ(KLGetRecFileOperation::namesFromListing(c.reply, c.step, failed), c.names) << c.name;
        EXPECT_EQ(failed, c.failed) << c.name;
    }
}

TEST(RecFileListing, PathIsSentEncodedAndReportedAsListed)
{
    // Three cameras, so that channel index 2, which the path calls 'channel3', exists.
    auto server = serverWithCameras(3);
    RecordingReports reports;
    const QString path = QStringLiteral("/record_nvr_alarm/channel3/2015-03-01/0 8&x=#");

    auto files = std::make_shared<KLGetRecFileOperation>(KLGetRecFileOperation::kFunctionList, server,
                                                         KLGetRecFileOperation::kStepFiles);
    files->setDelegate(&reports);
    files->setIsAlarmOnly(true);
    files->setCgiParams(QStringLiteral("path=") + path);
    files->setCgiParams(QString()); // ignored
    // cgiParams prepends func=0 and encodes the space, '&', '=' and '#' as %20, %26, %3D and %23
    // while '/' stays. savedParams keeps the text as given, and the reports carry that text.
    EXPECT_EQ(files->cgiParams(), QStringLiteral("func=0&path=/record_nvr_alarm/channel3/2015-03-01/0%208%26x%3D%23"));
    EXPECT_EQ(files->savedParams(), QStringLiteral("path=") + path);

    EXPECT_EQ(files->handleReply(listing("0", {entry('F', QStringLiteral("b.avi")), entry('F', QStringLiteral("a.avi"))})
                                     .toUtf8()),
              KLReplyOutcome::Finish);
    // An empty body cancels. Between it and the failed listing below, only one report is added,
    // with no names, as the final check shows.
    EXPECT_EQ(files->handleReply(QByteArray()), KLReplyOutcome::Cancel);
    EXPECT_EQ(files->handleReply(listing("-1", {entry('F', QStringLiteral("c.avi"))}).toUtf8()),
              KLReplyOutcome::Cancel);

    // The hour step reports the raw path parameters instead of a channel, and has no alarm suffix
    // because the flag is never set here.
    auto hours = std::make_shared<KLGetRecFileOperation>(KLGetRecFileOperation::kFunctionList, server,
                                                         KLGetRecFileOperation::kStepHourDirs);
    hours->setDelegate(&reports);
    hours->setCgiParams(QStringLiteral("path=/record_nvr/channel1/2015-03-01"));
    EXPECT_EQ(hours->cgiParams(), QStringLiteral("func=0&path=/record_nvr/channel1/2015-03-01"));
    EXPECT_EQ(hours->handleReply(listing("0", {entry('D', QStringLiteral("08"))}).toUtf8()), KLReplyOutcome::Finish);

    // Reply order is kept; the channel comes from the path, counted from 0.
    EXPECT_EQ(reports.reports(), QStringList({
                                     QStringLiteral("files ") + path + QStringLiteral(" ch2 [b.avi|a.avi] alarm"),
                                     QStringLiteral("files ") + path + QStringLiteral(" ch2 [] alarm"),
                                     QStringLiteral("dirs path=/record_nvr/channel1/2015-03-01 [08]"),
                                 }));
}

// An index of channel 1 over three days, with one entry that does not
// follow the name format and one file that runs past midnight.
class RecFileChoice : public ::testing::Test {
protected:
    // Each addRecFilesName call stores its names under the given directory and day key. A last
    // argument of true puts the file in the alarm index instead.
    void SetUp() override
    {
        const QString root = QStringLiteral("/record_nvr/channel1/");
        mChannel->addRecFilesName({"2015-02-28 22-00-00~22-30-00.avi"}, root + "2015-02-28/22", "2015-02-28", false);
        // Listed out of order, with one name written with colons that no expected result below
        // contains.
        mChannel->addRecFilesName({"2015-03-01 08-15-00~08-30-00.avi", "2015-03-01 08-00-00~08-15-00.avi",
                                   "2015-03-01 07:00:00~07-10-00.avi"},
                                  root + "2015-03-01/08", "2015-03-01", false);
        mChannel->addRecFilesName({"2015-03-01 09-00-00~09-10-00.avi", "notes.txt"}, root + "2015-03-01/09",
                                  "2015-03-01", false);
        mChannel->addRecFilesName({"2015-03-01 23-50-00~00-10-00.avi"}, root + "2015-03-01/23", "2015-03-01", false);
        mChannel->addRecFilesName({"2015-03-02 00-10-00~00-20-00.avi"}, root + "2015-03-02/00", "2015-03-02", false);
        mChannel->addRecFilesName({"2015-03-01 12-00-00~12-05-00.avi"}, root + "2015-03-01/12", "2015-03-01", true);
    }

    static QString at(const char *dirAndName) { return QStringLiteral("/record_nvr/channel1/") + dirAndName; }

    std::shared_ptr<KLNVRServer> mServer = serverWithCameras(1);
    std::shared_ptr<KLNVRChannel> mChannel = mServer->channelAt(0);
};

TEST_F(RecFileChoice, FromTheFirstFileEndingAfterTheTime)
{
    const QString f0800 = at("2015-03-01/08/2015-03-01 08-00-00~08-15-00.avi");
    const QString f0815 = at("2015-03-01/08/2015-03-01 08-15-00~08-30-00.avi");
    const QString f0900 = at("2015-03-01/09/2015-03-01 09-00-00~09-10-00.avi");
    const QString notes = at("2015-03-01/09/notes.txt");
    const QString f2350 = at("2015-03-01/23/2015-03-01 23-50-00~00-10-00.avi");
    const QString f0010 = at("2015-03-02/00/2015-03-02 00-10-00~00-20-00.avi");
    struct Case {
        const char *name;
        QDateTime time;
        QStringList entries;
    };
    // At 08:15 the file ending 08:15 is already out, so ends are exclusive. At 00:05 on 2 March
    // the 23:50~00:10 file of 1 March is still chosen, its end read on the next day, and at 00:10
    // it drops out. The 28 February file never appears, even from midnight.
    const Case cases[] = {
        // Names that do not follow the format are skipped until the first
        // match and taken untested after it.
        {"StartOfAFile", utc(2015, 3, 1, 8), {f0800, f0815, f0900, notes, f2350, f0010}},
        {"EndIsExclusive", utc(2015, 3, 1, 8, 15), {f0815, f0900, notes, f2350, f0010}},
        {"MidnightLeavesEarlierDaysOut", utc(2015, 3, 1), {f0800, f0815, f0900, notes, f2350, f0010}},
        {"FilePastMidnightEndsNextDay", utc(2015, 3, 2, 0, 5), {f2350, f0010}},
        {"LaterDay", utc(2015, 3, 2, 0, 10), {f0010}},
        {"AfterEverything", utc(2015, 3, 2, 1), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mChannel->getRecFileNameFromTime(c.time, false), c.entries) << c.name;

    // The same instant in another zone chooses the same files.
    EXPECT_EQ(mChannel->getRecFileNameFromTime(utc(2015, 3, 1, 8, 15).toTimeZone(QTimeZone("Asia/Kolkata")), false),
              (QStringList{f0815, f0900, notes, f2350, f0010}));
    EXPECT_EQ(mChannel->getRecFileNameFromTime(utc(2015, 3, 1), true),
              QStringList{at("2015-03-01/12/2015-03-01 12-00-00~12-05-00.avi")});
}

TEST_F(RecFileChoice, ListingADirectoryAgainReplacesItsEntries)
{
    const QString dir08 = QStringLiteral("/record_nvr/channel1/2015-03-01/08");
    // Three names under 08 again, two already listed. Afterwards the colon name that 08 held is
    // gone while 09 and 23 remain, so a listing replaces only its own directory's entries.
    mChannel->addRecFilesName({"2015-03-01 08-00-00~08-15-00.avi", "2015-03-01 08-15-00~08-30-00.avi",
                               "2015-03-01 08-30-00~08-45-00.avi"},
                              dir08, "2015-03-01", false);
    QStringList day = mChannel->mDictionaryRecFiles().value(QStringLiteral("2015-03-01"));
    day.sort();
    EXPECT_EQ(day, (QStringList{dir08 + "/2015-03-01 08-00-00~08-15-00.avi", dir08 + "/2015-03-01 08-15-00~08-30-00.avi",
                                dir08 + "/2015-03-01 08-30-00~08-45-00.avi",
                                at("2015-03-01/09/2015-03-01 09-00-00~09-10-00.avi"), at("2015-03-01/09/notes.txt"),
                                at("2015-03-01/23/2015-03-01 23-50-00~00-10-00.avi")}));
    // That day's alarm entry is still there, because a normal listing leaves the alarm index
    // alone.
    EXPECT_EQ(mChannel->mDictionaryAlarmRecFiles().value(QStringLiteral("2015-03-01")).size(), 1);
}

TEST(EdgeReply, OnlyFinishedItemsGiveSpans)
{
    struct Case {
        const char *name;
        const char *reply;
        QList<qint64> startsAndDurations;
    };
    // Duration is end minus start, e.g. 1425207600 − 1425204000 = 3600. Only items with their own
    // 'finished' status count, and a truncated last item keeps the earlier ones. From -1 to the
    // largest qint64 the difference overflows and is clamped to that largest value.
    const Case cases[] = {
        {"TwoFinishedInReplyOrder",
         "<edge><item><status>finished</status><start>1425204000</start><end>1425207600</end></item>"
         "<item><status>finished</status><start>1425196800</start><end>1425200400</end></item></edge>",
         {1425204000, 3600, 1425196800, 3600}},
        {"OtherStatusIgnoredWithItsTimes",
         "<edge><item><status>recording</status><start>1425196800</start><end>1425200400</end></item>"
         "<item><status>finished</status><start>1425204000</start><end>1425204060</end></item></edge>",
         {1425204000, 60}},
        {"EveryItemNeedsItsOwnStatus",
         "<edge><item><status>finished</status><start>100</start><end>160</end></item>"
         "<item><start>200</start><end>260</end></item></edge>",
         {100, 60}},
        {"MalformedTailKeepsWhatCameBefore",
         "<edge><item><status>finished</status><start>100</start><end>160</end></item><item><status>", {100, 60}},
        {"Nothing", "<edge/>", {}},
        {"DurationBeyondItsTypeIsClamped",
         "<edge><item><status>finished</status><start>-1</start><end>9223372036854775807</end></item></edge>",
         {-1, std::numeric_limits<qint64>::max()}},
    };
    for (const Case &c : cases) {
        QList<qint64> got;
        for (const auto &span : KLEdgeRecordingOperation::spansFromReply(QString::fromLatin1(c.reply)))
            got << span->startTime().toSecsSinceEpoch() << span->timeDuration();
        EXPECT_EQ(got, c.startsAndDurations) << c.name;
    }
}

TEST(EdgeReply, ReportsTheChannelAndRequestUnlessEmpty)
{
    auto server = serverWithCameras(2);
    RecordingReports reports;
    // Two cameras, so that chIdx 1 exists. The index and generation set here come back in the
    // report.
    auto edge = std::make_shared<KLEdgeRecordingOperation>(server);
    edge->setDelegate(&reports);
    edge->setChIdx(1);
    edge->setGeneration(7);
    // An empty body cancels with no report. An edge element with no items finishes and reports
    // zero spans.
    EXPECT_EQ(edge->handleReply(QByteArray()), KLReplyOutcome::Cancel);
    EXPECT_EQ(edge->handleReply("<edge></edge>"), KLReplyOutcome::Finish);
    EXPECT_EQ(reports.reports(), QStringList{QStringLiteral("edge ch1 gen7 spans0")});
}

TEST(EdgeSpans, ANewerRequestReplacesTheSameMergesAnOlderIsDropped)
{
    auto channel = serverWithCameras(1)->channelAt(0);
    const auto span = [](const QDateTime &start, qint64 duration) {
        return std::make_shared<KLEdgeRecordingTimeData>(start.toSecsSinceEpoch(), duration);
    };
    // Unsorted answer: stored sorted by start.
    EXPECT_TRUE(channel->takeEdgeRecordingData({span(utc(2015, 3, 1, 9), 3600), span(utc(2015, 3, 1, 8), 3600)}, 1));
    EXPECT_EQ(spanTexts(channel->mArrayEdgeRecodingData()),
              (QStringList{"2015-03-01T08:00:00Z 3600", "2015-03-01T09:00:00Z 3600"}));
    // The other day of the same request joins them.
    EXPECT_TRUE(channel->takeEdgeRecordingData({span(utc(2015, 2, 28, 23), 60)}, 1));
    EXPECT_EQ(channel->mArrayEdgeRecodingData().size(), 3);
    EXPECT_EQ(spanTexts(channel->mArrayEdgeRecodingData()).first(), QStringLiteral("2015-02-28T23:00:00Z 60"));
    // A later request without spans clears them; a late answer of the earlier one changes nothing.
    EXPECT_TRUE(channel->takeEdgeRecordingData({}, 2));
    EXPECT_TRUE(channel->mArrayEdgeRecodingData().isEmpty());
    // An answer for generation 1 arriving after generation 2 was taken returns false and leaves
    // the list empty.
    EXPECT_FALSE(channel->takeEdgeRecordingData({span(utc(2015, 3, 1, 10), 60)}, 1));
    EXPECT_TRUE(channel->mArrayEdgeRecodingData().isEmpty());
}

} // namespace
