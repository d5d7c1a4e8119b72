// Camera commands through the data service against the simulated server.
#include "DataServiceFixture.h"
#include "RecordingsTestSupport.h"

#include "service/core/KLLocalized.h"
#include "service/dataservice/KLURLOpener.h"
#include "service/records/GuardedProperty.h"
#include "service/records/KLNVRChannel.h"

#include <QElapsedTimer>
#include <QUrlQuery>

namespace wp::test {
namespace {

class CapturingOpener : public KLURLOpener {
public:
    void openURL(const QUrl &url) override
    {
        std::lock_guard guard(mLock);
        mUrls << url.toString();
    }
    QStringList urls() const
    {
        std::lock_guard guard(mLock);
        return kl_record::ownCopy(mUrls);
    }

private:
    mutable std::mutex mLock;
    QStringList mUrls;
};

// The usual server, its PTZ camera with a preset slot that is not set, one
// without a name and one with a name outside ASCII.
std::string presetScenario()
{
    nlohmann::json scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    scenario["channels"][0]["camera"]["presets"] = {"Gate", nullptr, "", "\u5165\u53e3"};
    return scenario.dump();
}

class CameraControlSimTest : public LoggedInDataServiceTest {
protected:
    CameraControlSimTest() : LoggedInDataServiceTest(presetScenario()) {}

    // The queries of the requests to one CGI, in arrival order.
    QStringList queriesOf(const QString &cgi) const
    {
        QStringList queries;
        for (const QString &request : requests(mSim)) {
            if (request.startsWith(cgi + QLatin1Char('?')))
                queries << request.mid(cgi.size() + 1);
        }
        return queries;
    }
};

TEST_F(CameraControlSimTest, LoginReadsThePresetsOfThePtzCamera)
{
    // The login chain asked for them already (capabilities, PTZ capabilities, command 15).
    const QStringList presets = mServer->channelAt(0)->mArrayPreset();
    EXPECT_EQ(presets.join(QLatin1Char('|')).toStdString(),
              QStringLiteral("Gate|ker ker|%1|\u5165\u53e3").arg(KLLocalized("Preset %ld").replace(QStringLiteral("%ld"), QStringLiteral("3"))).toStdString());
}

TEST_F(CameraControlSimTest, CommandsOfAChannelReachTheServerInTheOrderGiven)
{
    constexpr int kCommands = 12;
    QStringList expected;
    for (int i = 0; i < kCommands; ++i) {
        // Rapid clicks: presets by row (row 0 included), each followed by a move of another channel.
        service().requestPtzControl(mServer, 0, 12, i, -1);
        service().requestPtzControl(mServer, 1, 2, -1, -1);
        expected << QStringLiteral("ch=0&command=12&arg=%1").arg(i);
    }
    ASSERT_TRUE(waitForRequests(mSim, [&](const QStringList &log) {
        return countStartingWith(log, QStringLiteral("ptz.cgi?ch=")) == 2 * kCommands;
    }));
    QStringList channel0;
    for (const QString &query : queriesOf(QStringLiteral("ptz.cgi"))) {
        if (query.startsWith(QLatin1String("ch=0&")))
            channel0 << query;
    }
    EXPECT_EQ(channel0, expected);
}

TEST_F(CameraControlSimTest, ManualRecordingIsFollowedByAStatusRead)
{
    const ShortMrecDelay delay(0.6);
    // Channel 1 records by hand already, so the server announces nothing and
    // only the re-read asks for the status.
    QElapsedTimer clock;
    clock.start();
    service().requestMrecControl(mServer, 1, 1);
    ASSERT_TRUE(waitForRequests(mSim, [](const QStringList &log) {
        return countStartingWith(log, QStringLiteral("k_status.cgi?user=admin")) == 1;
    }));
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_EQ(requests(mSim).first(), QStringLiteral("mrec.cgi?ch=1&act=1"));

    // Channel 2 does not: after the command its status shows manual recording.
    ASSERT_EQ(mServer->channelAt(2)->mManualRecordingStatus(), 0);
    service().requestMrecControl(mServer, 2, 1);
    EXPECT_TRUE(spinUntil([&] { return mServer->channelAt(2)->mManualRecordingStatus() != 0; }));
}

// A manual-recording command ends for the channel's listeners once the
// status read after it is over, whatever that read finds; a command that
// fails ends at once, and no read follows it.
TEST_F(CameraControlSimTest, AManualRecordingCommandEndsAfterItsStatusRead)
{
    const ShortMrecDelay delay(0.2);
    // The recorder does not act on the command; `reply` is what it answers.
    const auto ignored = [](nlohmann::json reply) {
        reply.update({{"path", "/cgi-bin/mrec.cgi"}, {"ignore", true}, {"times", 1}});
        return reply;
    };
    const struct {
        const char *what;
        qint64 channel;
        qint64 command;
        nlohmann::json fault;
        bool statusRead;
    } cases[] = {
        {"taken", 2, 1, nullptr, true},
        {"answered, not taken", 2, 0, ignored({{"body", "text"}, {"text", "OK\n"}}), true},
        {"refused without a word", 2, 0, ignored({{"status", 500}}), false},
        {"refused with the server's page", 2, 0,
         ignored({{"status", 500}, {"body", "text"}, {"text", "<html><body>Error</body></html>\n"}}), false},
        {"broken off", 2, 0, ignored({{"body", "text"}, {"text", "OK\n"}, {"drop_after_bytes", 1}}), false},
        {"its status read broken off", 1, 1, {{"path", "/cgi-bin/k_status.cgi"}, {"drop_after_bytes", 5}, {"times", 1}},
         true},
        {"its status read answered with an error status", 1, 1,
         {{"path", "/cgi-bin/k_status.cgi"}, {"status", 503}, {"times", 1}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mSim.clearLog();
        mListener->clear();
        if (!c.fault.is_null())
            mSim.addFault(c.fault);
        const QString ended = QStringLiteral("notifyManualRecordingCommandEnded %1").arg(c.channel);
        service().requestMrecControl(mServer, c.channel, c.command);
        ASSERT_TRUE(spinUntil([&] { return mListener->heard(ended); }));
        // The channel holds the recorder's word by then; only the command
        // taken changed it: channel 2 records by hand since.
        EXPECT_EQ(mServer->channelAt(2)->mManualRecordingStatus(), 1);
        const auto statusRead = [&] {
            return countStartingWith(requests(mSim), QStringLiteral("k_status.cgi?")) > 0;
        };
        if (c.statusRead) {
            EXPECT_TRUE(statusRead()) << "ended once the read was over";
        } else {
            EXPECT_FALSE(happensWithin(statusRead, std::chrono::milliseconds(600), std::chrono::milliseconds(50)));
        }
        ASSERT_TRUE(waitQuiet());
        const QString command = QStringLiteral("mrec.cgi?ch=%1&act=%2").arg(c.channel).arg(c.command);
        EXPECT_EQ(countStartingWith(requests(mSim), command), 1);
        const QStringList calls = mListener->calls();
        EXPECT_EQ(calls.count(ended), 1) << calls.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(calls.contains(QStringLiteral("notifyChannelStatusChanged %1").arg(c.channel)), c.fault.is_null());
        mSim.clearFaults();
    }
}

TEST_F(CameraControlSimTest, CameraPagesOpenWithTheSessionIdOfTheirServer)
{
    const auto opener = std::make_shared<CapturingOpener>();
    KLURLOpener::setShared(opener);
    service().editNVRCameraServer(2, mServer);
    service().addNVRCameraServer(0, mServer);
    const bool opened = spinUntil([&] { return opener->urls().size() == 2; });
    KLURLOpener::setShared(nullptr);
    ASSERT_TRUE(opened);

    // Each page carries the id of a session-id login to this server, made for it.
    const QString base = mSim.url(QStringLiteral("/cgi-bin/cameraSettings.html?#ua=activeX&action="));
    QStringList urls = opener->urls();
    urls.sort();
    const QStringList expected{base + QStringLiteral("add&channel=1&sid="), base + QStringLiteral("edit&channel=3&sid=")};
    for (qsizetype i = 0; i < urls.size(); ++i) {
        EXPECT_TRUE(urls[i].startsWith(expected[i])) << urls[i].toStdString();
        EXPECT_GE(urls[i].size() - expected[i].size(), 16) << urls[i].toStdString();
    }
    EXPECT_TRUE(urls[0].endsWith(mServer->mSid()) || urls[1].endsWith(mServer->mSid()));
    // The page itself is the browser's business.
    EXPECT_EQ(countStartingWith(requests(mSim), QStringLiteral("cameraSettings.html")), 0);
}

} // namespace
} // namespace wp::test
