// Recording lists and camera-edge spans through the data service against the
// simulated server.
#include "DataServiceFixture.h"
#include "RecordingsTestSupport.h"

#include "service/records/KLNVRChannel.h"

namespace wp::test {
namespace {

// Hears the recording handlers, which run on the threads that produced the
// results; the end of the lists as "finished after N" of the file lists.
class RecordingListener : public KLDataServiceDelegate {
public:
    void notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &,
                                           bool isAlarm) override
    {
        record(QStringLiteral("files %1%2").arg(channelIdx).arg(isAlarm ? QStringLiteral(" alarm") : QString()));
    }
    void notifyGetEdgeRecordingDataOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &) override
    {
        record(QStringLiteral("edge %1").arg(channelIdx));
    }
    void notifyRecordingListsFinished() override
    {
        std::lock_guard guard(mLock);
        const auto files = std::count_if(mCalls.cbegin(), mCalls.cend(),
                                         [](const QString &call) { return call.startsWith(QLatin1String("files")); });
        mCalls << QStringLiteral("finished after %1").arg(files);
    }
    int count(const QString &call) const
    {
        std::lock_guard guard(mLock);
        return int(mCalls.count(call));
    }

private:
    void record(const QString &text)
    {
        std::lock_guard guard(mLock);
        mCalls << text;
    }
    mutable std::mutex mLock;
    QStringList mCalls;
};

nlohmann::json recording(const char *type, const char *start, const char *end, const char *status = nullptr)
{
    nlohmann::json item{{"channel", 1}, {"type", type}, {"start", start}, {"end", end}};
    if (status)
        item["status"] = status;
    return item;
}

// The usual server with recordings on its first channel: normal ones in two
// hours of 1 March 2015 and one on the next day, an alarm one, and spans on
// the camera (one still being fetched).
std::string recordingScenario(const char *version = "5.2.0")
{
    nlohmann::json scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    scenario["server"]["version"] = version;
    scenario["recordings"] = {
        recording("normal", "2015-03-01T08:00:00Z", "2015-03-01T08:30:00Z"),
        recording("normal", "2015-03-01T09:00:00Z", "2015-03-01T09:20:00Z"),
        recording("normal", "2015-03-02T10:00:00Z", "2015-03-02T10:10:00Z"),
        recording("alarm", "2015-03-01T08:10:00Z", "2015-03-01T08:12:00Z"),
        recording("edge", "2015-03-01T12:00:00Z", "2015-03-01T13:00:00Z"),
        recording("edge", "2015-03-01T06:00:00Z", "2015-03-01T07:00:00Z"),
        recording("edge", "2015-03-01T15:00:00Z", "2015-03-01T16:00:00Z", "recording"),
    };
    return scenario.dump();
}

class RecordingsSimTest : public DataServiceTest {
protected:
    // A recorder on UTC, its days and file names those of the scenario's
    // instants, while the client runs in whatever zone the tests do.
    explicit RecordingsSimTest(const char *version = "5.2.0")
        : mSim(recordingScenario(version), {"--tz", "UTC"})
    {
    }

    void SetUp() override
    {
        DataServiceTest::SetUp();
        ASSERT_TRUE(service().addListener(mRecordings));
        mServer = newServer(mSim.httpPort());
        ASSERT_TRUE(login(mServer));
        ASSERT_TRUE(waitQuiet());
        mSim.clearLog();
        mChannel = mServer->channelAt(0);
    }

    // Noon UTC, so that the user's calendar has the same date in any zone the tests run in.
    static QDateTime noon(int day) { return utc(2015, 3, day, 12); }

    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    static std::string text(const QStringList &list) { return list.join(QLatin1Char('|')).toStdString(); }

    NvrSim mSim;
    const std::shared_ptr<RecordingListener> mRecordings = std::make_shared<RecordingListener>();
    std::shared_ptr<KLNVRServer> mServer;
    std::shared_ptr<KLNVRChannel> mChannel;
};

TEST_F(RecordingsSimTest, DaysListedByHourUnderTheirDayKeysOnceHoweverOftenAsked)
{
    const QString day1 = QStringLiteral("/record_nvr/channel1/2015-03-01/");
    const QStringList expected1{day1 + "08/2015-03-01 08-00-00~08-30-00.avi", day1 + "09/2015-03-01 09-00-00~09-20-00.avi"};
    const QStringList expected2{QStringLiteral("/record_nvr/channel1/2015-03-02/10/2015-03-02 10-00-00~10-10-00.avi")};

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        service().qurey24hourRecFilesOfChannelIdx(1, mServer, noon(2), false);
        // One listing per hour directory: 08 and 09 of the day before, 10 of the day.
        // The end of the lists is told once, after all of them.
        ASSERT_TRUE(spinUntil([&] {
            return mRecordings->count(QStringLiteral("finished after %1").arg(3 * round)) == 1;
        }));
        ASSERT_TRUE(spinUntil([] { return service().pendingRecordingListCount() == 0; }));
        EXPECT_EQ(mRecordings->count(QStringLiteral("files 0")), 3 * round);
        ASSERT_TRUE(spinUntil([&] { return mRecordings->count(QStringLiteral("edge 0")) == 2 * round; }));
        const KLNVRChannel::RecFileIndex index = mChannel->mDictionaryRecFiles();
        EXPECT_EQ(index.keys(), (QStringList{"2015-03-01", "2015-03-02"}));
        EXPECT_EQ(text(sorted(index.value(QStringLiteral("2015-03-01")))), text(expected1));
        EXPECT_EQ(text(index.value(QStringLiteral("2015-03-02"))), text(expected2));
        EXPECT_TRUE(mChannel->mDictionaryAlarmRecFiles().isEmpty());
    }
    const QStringList log = requests(mSim);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("rec_file.cgi?func=0&path=/record_nvr/channel1/2015-03-01")), 2 * 3);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("rec_file.cgi?func=0&path=/record_nvr/channel1/2015-03-02")), 2 * 2);

    // The timeline's choice from 08:00 UTC: from the file of 08:00 on, later days included.
    EXPECT_EQ(text(mChannel->getRecFileNameFromTime(utc(2015, 3, 1, 8), false)), text(expected1 + expected2));
    EXPECT_EQ(text(mChannel->getRecFileNameFromTime(utc(2015, 3, 1, 9, 20), false)), text(expected2));
}

TEST_F(RecordingsSimTest, AlarmRecordingsHaveTheirOwnTreeAndIndex)
{
    service().qurey24hourRecFilesOfChannelIdx(1, mServer, noon(1), true);
    ASSERT_TRUE(spinUntil([&] { return mRecordings->count(QStringLiteral("files 0 alarm")) == 1; }));
    EXPECT_EQ(text(mChannel->mDictionaryAlarmRecFiles().value(QStringLiteral("2015-03-01"))),
              "/record_nvr_alarm/channel1/2015-03-01/08/2015-03-01 08-10-00~08-12-00.avi");
    EXPECT_TRUE(mChannel->mDictionaryRecFiles().isEmpty());
}

TEST_F(RecordingsSimTest, EdgeSpansOfTheDaySortedAndClearedByADayWithout)
{
    service().qurey24hourRecFilesOfChannelIdx(1, mServer, noon(1), false);
    ASSERT_TRUE(spinUntil([&] { return mRecordings->count(QStringLiteral("edge 0")) == 2; }));
    // Only the finished spans, sorted; the one still being fetched is left out.
    EXPECT_EQ(text(spanTexts(mChannel->mArrayEdgeRecodingData())),
              "2015-03-01T06:00:00Z 3600|2015-03-01T12:00:00Z 3600");
    QStringList edgeQueries;
    for (const QString &request : requests(mSim)) {
        if (request.startsWith(QLatin1String("watchpost/apis/recover.cgi?")))
            edgeQueries << request.section(QLatin1Char('&'), 1);
    }
    EXPECT_EQ(text(sorted(edgeQueries)), "act=get_all_status&year=2015&month=2&day=28&nch=1|"
                                         "act=get_all_status&year=2015&month=3&day=1&nch=1");

    // A later request for days without spans clears them, and says so.
    service().qurey24hourRecFilesOfChannelIdx(1, mServer, utc(2015, 4, 2, 12), false);
    ASSERT_TRUE(spinUntil([&] { return mRecordings->count(QStringLiteral("edge 0")) == 4; }));
    EXPECT_TRUE(mChannel->mArrayEdgeRecodingData().isEmpty());
}

TEST_F(RecordingsSimTest, ADayWithoutRecordingsStoresNothingAndReportsOnlyTheEnd)
{
    service().qurey24hourRecFilesOfChannelIdx(1, mServer, utc(2015, 4, 2, 12), false);
    ASSERT_TRUE(spinUntil([&] { return mRecordings->count(QStringLiteral("edge 0")) == 2; }));
    ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) {
        return countStartingWith(log, QStringLiteral("rec_file.cgi")) == 2;
    }));
    // Once the list queue is empty and the main thread has run what it was
    // handed, nothing is left that could ask again or report.
    ASSERT_TRUE(spinUntil([] { return service().pendingRecordingListCount() == 0; }));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(service().pendingRecordingListCount(), 0);
    EXPECT_EQ(countStartingWith(requests(mSim), QStringLiteral("rec_file.cgi")), 2);
    EXPECT_EQ(mRecordings->count(QStringLiteral("files 0")), 0);
    EXPECT_TRUE(spinUntil([&] { return mRecordings->count(QStringLiteral("finished after 0")) == 1; }))
        << "the end of the lists is told all the same";
    EXPECT_TRUE(mChannel->mDictionaryRecFiles().isEmpty());
}

// A server of the older family, without the session-id login.
class OlderServerRecordingsTest : public RecordingsSimTest {
protected:
    OlderServerRecordingsTest()
        : RecordingsSimTest("4.1.0")
    {
    }
};

TEST_F(OlderServerRecordingsTest, NoSessionIdMeansNoEdgeRequest)
{
    ASSERT_FALSE(mServer->isOrvo());
    service().qurey24hourRecFilesOfChannelIdx(1, mServer, noon(1), false);
    ASSERT_TRUE(spinUntil([&] { return mRecordings->count(QStringLiteral("files 0")) == 2; }));
    EXPECT_TRUE(waitQuiet());
    const QStringList log = requests(mSim);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("watchpost/apis/recover.cgi")), 0);
    EXPECT_EQ(countStartingWith(log, QStringLiteral("authLogin.cgi")), 0);
    EXPECT_EQ(mRecordings->count(QStringLiteral("edge 0")), 0);
}

} // namespace
} // namespace wp::test
