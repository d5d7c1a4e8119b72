#include "EventLoop.h"
#include "MediaPlaybackTestSupport.h"
#include "ThumbnailCacheSim.h"

#include "media/playback/KLPlaybackSessionControlManager.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/playback/KLPlaybackTimings.h"
#include "service/records/KLNVRServer.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "media/snapshot/KLPlaybackSnapshotManager.h"
#include "media/snapshot/KLPlaybackSnapshotManagerDelegate.h"
#include "media/snapshot/PlaybackThumbnailFile.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using wp::test::recordingTime;

namespace {

// The thumbnail name of a recording time, as the grabber's server and
// channel 0 give it: the time in the local zone.
QString thumbnailName(qint64 seconds)
{
    return QStringLiteral("tb-[127.0.0.1]-ch[0]-%1")
        .arg(recordingTime(seconds).toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss")));
}

QStringList thumbnailFiles()
{
    return QDir(PlaybackThumbnailFile::folder()).entryList({QStringLiteral("tb-*.png")}, QDir::Files, QDir::Name);
}

QStringList pngNames(std::initializer_list<qint64> seconds)
{
    QStringList names;
    for (const qint64 s : seconds)
        names << thumbnailName(s) + QStringLiteral(".png");
    names.sort();
    return names;
}

// The simulator's sessions, each as its command words.
std::vector<QStringList> sessionsCommands(const wp::test::NvrSim &sim)
{
    std::vector<QStringList> sessions;
    const nlohmann::json log = sim.controlGet("/sim/playback/log");
    for (const auto &session : log.at("sessions")) {
        QStringList words;
        for (const auto &entry : session.at("commands"))
            words << QString::fromStdString(entry.at("cmd").get<std::string>());
        sessions.push_back(words);
    }
    return sessions;
}

bool allSessionsClosed(const wp::test::NvrSim &sim)
{
    const nlohmann::json sessions = sim.controlGet("/sim/playback/log").at("sessions");
    if (sessions.empty())
        return false;
    for (const auto &session : sessions)
        if (session.at("state") == "open")
            return false;
    return true;
}

// The recording second of the day (UTC) that the simulator codes into the
// bottom rows of its pictures: 17 cells across, most significant bit first.
int pictureSecondOfDay(const QImage &picture)
{
    constexpr int kBits = 17;
    const int y = picture.height() - std::max(2, picture.height() / 24) / 2 - 1;
    int second = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = picture.width() * (2 * bit + 1) / (2 * kBits);
        second = (second << 1) | (qGray(picture.pixel(x, y)) > 128 ? 1 : 0);
    }
    return second;
}

int secondOfDay(qint64 epochSecond)
{
    return int(epochSecond % 86400);
}

struct GrabberRecorder : KLPlaybackSnapshotManagerDelegate {
    KLPlaybackSnapshotManager *grabber = nullptr;
    QStringList events;
    void notifyReadyForGettingFrame() override
    {
        events << "ready";
        grabber->startGettingSnapshot();
    }
    void notifySuccessRecieveFrame() override { events << "frame"; }
    void notifyGettingSnapshotFinished() override { events << "finished"; }
    void notifyManagerClose() override { events << "close"; }
};

class ThumbnailSim : public wp::test::ThumbnailCacheSim {
protected:
    // The start and save delays only wait: shortened, the grabber does the
    // same in a fraction of the time.
    void SetUp() override
    {
        ThumbnailCacheSim::SetUp();
        if (HasFatalFailure())
            return;
        removeThumbnails();
        wp::KLPlaybackTimings timings;
        timings.thumbnailStartDelay = 0.05;
        timings.thumbnailSaveDelay = 0.05;
        wp::KLPlaybackTimings::setCurrent(timings);
    }
    static void removeThumbnails()
    {
        for (const QString &name : thumbnailFiles())
            QFile::remove(QDir(PlaybackThumbnailFile::folder()).filePath(name));
    }
    void TearDown() override
    {
        KLPlaybackThumbnailRequester::install(nullptr);
        wp::KLPlaybackTimings::setCurrent({});
    }

    KLDataServiceThumbnails::ServerLookup lookup()
    {
        return [server = server](const QString &address, qint64 port) {
            return address == server->mIPAdderss() && port == server->mPort() ? server
                                                                              : std::shared_ptr<KLNVRServer>();
        };
    }
    bool grabberDone(const KLDataServiceThumbnails &service, int files)
    {
        return wp::test::spinUntil([&] { return !service.hasSnapshotManager() && thumbnailFiles().size() >= files; },
                                   60s);
    }
};

TEST_F(ThumbnailSim, ShortRangeGivesOneDecodablePngPerSeekTime)
{
    KLDataServiceThumbnails service(lookup());
    // 40 s in 3: a step of 13 s, so the times are 23, 36 and 49 s in.
    service.queryPlaybackSnapshotforServer(QStringLiteral("127.0.0.1"), sim.httpPort(), 0, QStringLiteral("unused"),
                                           recordingTime(10), recordingTime(50), 3);
    ASSERT_TRUE(service.hasSnapshotManager());
    ASSERT_TRUE(grabberDone(service, 3)) << thumbnailFiles().join(", ").toStdString();

    EXPECT_EQ(thumbnailFiles(), pngNames({23, 36, 49}));
    for (const QString &name : thumbnailFiles()) {
        const QImage picture(QDir(PlaybackThumbnailFile::folder()).filePath(name), "PNG");
        EXPECT_EQ(picture.size(), QSize(320, 180)) << name.toStdString();
    }
    // Its own session, seeked to each time and closed at the end.
    const auto sessions = sessionsCommands(sim);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0], (QStringList{"open", "play", "get", "seek", "seek", "seek", "close"}));
    EXPECT_TRUE(allSessionsClosed(sim));
}

TEST_F(ThumbnailSim, EachThumbnailShowsThePictureOfItsTimeOrThereIsNone)
{
    // Short, so that a seek that is not made costs the test little; still
    // long enough for a picture that does come, however slow the build.
    wp::KLPlaybackTimings timings = wp::KLPlaybackTimings::current();
    timings.thumbnailPictureWait = wp::test::scaledSeconds(1.0);
    wp::KLPlaybackTimings::setCurrent(timings);
    struct Case {
        const char *name;
        nlohmann::json fault; // null: none
        std::vector<qint64> expected;
    };
    // 40 s in 3: seeks to 23, 36 and 49 s in. A seek the server acknowledges
    // but does not make leaves only pictures of earlier times coming.
    const Case cases[] = {
        {"every seek made", nullptr, {23, 36, 49}},
        {"the first seek acknowledged, not made", {{"cmd", "seek"}, {"code", 0}}, {36, 49}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        removeThumbnails();
        if (!c.fault.is_null())
            wp::test::addReplyFault(sim, c.fault);
        KLDataServiceThumbnails service(lookup());
        service.queryPlaybackSnapshotforServer(QStringLiteral("127.0.0.1"), sim.httpPort(), 0, QString(),
                                               recordingTime(10), recordingTime(50), 3);
        ASSERT_TRUE(wp::test::spinUntil([&] { return !service.hasSnapshotManager(); }, 60s));
        QStringList names;
        for (const qint64 seconds : c.expected)
            names << thumbnailName(seconds) + QStringLiteral(".png");
        ASSERT_EQ(thumbnailFiles(), names);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const QImage picture(QDir(PlaybackThumbnailFile::folder()).filePath(names[int(i)]), "PNG");
            ASSERT_FALSE(picture.isNull());
            // The picture of the seek time; the server starts at its key frame.
            const int shown = pictureSecondOfDay(picture);
            const int named = secondOfDay(recordingTime(c.expected[i]).toSecsSinceEpoch());
            EXPECT_GE(shown, named) << names[int(i)].toStdString();
            EXPECT_LE(shown, named + 1) << names[int(i)].toStdString();
        }
    }
}

TEST_F(ThumbnailSim, GrabberReportsEachFileThenItsEnd)
{
    GrabberRecorder recorder;
    {
        // 21 s in 2: a step of 10 s. (The range's end itself lies outside the
        // server's span, so a time there would be refused.)
        KLPlaybackSnapshotManager grabber(server, 0, recordingTime(10), recordingTime(31), false, 2);
        recorder.grabber = &grabber;
        grabber.setDelegate(&recorder);
        grabber.prepareManager();
        ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.events.contains("finished"); }, 60s))
            << recorder.events.join(", ").toStdString();
        EXPECT_FALSE(grabber.isClosing());
    }
    EXPECT_EQ(recorder.events, (QStringList{"ready", "frame", "frame", "close", "finished"}));
    // The picture before the first seek is never saved.
    EXPECT_EQ(thumbnailFiles(), pngNames({20, 30}));
}

TEST_F(ThumbnailSim, RefusedSeekSkipsItsThumbnailOnly)
{
    wp::test::addReplyFault(sim, {{"cmd", "seek"}, {"code", -8}});
    KLDataServiceThumbnails service(lookup());
    service.queryPlaybackSnapshotforServer(QStringLiteral("127.0.0.1"), sim.httpPort(), 0, QString(),
                                           recordingTime(10), recordingTime(50), 3);
    ASSERT_TRUE(grabberDone(service, 2)) << thumbnailFiles().join(", ").toStdString();
    EXPECT_EQ(thumbnailFiles(), pngNames({36, 49}));
    EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
}

TEST_F(ThumbnailSim, ReplyEndingEarlyEndsTheGrabbing)
{
    // The media reply ends after a few pictures, before the second seek's:
    // at the grabber's own pace, whose save waits a second.
    wp::KLPlaybackTimings::setCurrent({});
    wp::test::addStreamFault(sim, {{"end_after", 15}});
    GrabberRecorder recorder;
    KLPlaybackSnapshotManager grabber(server, 0, recordingTime(10), recordingTime(50), false, 3);
    recorder.grabber = &grabber;
    grabber.setDelegate(&recorder);
    grabber.prepareManager();
    ASSERT_TRUE(wp::test::spinUntil([&] { return recorder.events.contains("finished"); }, 60s))
        << recorder.events.join(", ").toStdString();
    EXPECT_TRUE(recorder.events.contains("close"));
    EXPECT_LT(thumbnailFiles().size(), 3);
    EXPECT_TRUE(wp::test::spinUntil([&] { return allSessionsClosed(sim); }, 10s));
}

TEST_F(ThumbnailSim, OneGrabberAtATimeAndANewOneAfterItFinished)
{
    KLDataServiceThumbnails service(lookup());
    service.queryPlaybackSnapshotforServer(QStringLiteral("127.0.0.1"), sim.httpPort(), 0, QString(),
                                           recordingTime(10), recordingTime(31), 2);
    // The grabber's own range session asks as well; that request is ignored.
    service.queryPlaybackSnapshotforServer(QStringLiteral("127.0.0.1"), sim.httpPort(), 0, QString(),
                                           recordingTime(100), recordingTime(121), 2);
    ASSERT_TRUE(grabberDone(service, 2));
    EXPECT_EQ(thumbnailFiles(), pngNames({20, 30}));
    EXPECT_EQ(sessionsCommands(sim).size(), 1u);

    service.queryPlaybackSnapshotforServer(QStringLiteral("127.0.0.1"), sim.httpPort(), 0, QString(),
                                           recordingTime(100), recordingTime(121), 2);
    ASSERT_TRUE(service.hasSnapshotManager());
    ASSERT_TRUE(grabberDone(service, 4));
    EXPECT_EQ(thumbnailFiles(), pngNames({20, 30, 110, 120}));
    EXPECT_EQ(sessionsCommands(sim).size(), 2u);
}

TEST_F(ThumbnailSim, RangeSessionAsksTheInstalledServiceAndNothingReachesItOnceGone)
{
    auto service = std::make_shared<KLDataServiceThumbnails>(lookup());
    KLPlaybackThumbnailRequester::install(service);
    wp::test::SessionRecorder window;
    KLPlaybackSessionControlManager session(server, 0, recordingTime(0), recordingTime(600), false);
    session.setWindow_delegate(&window);
    session.openSession();
    ASSERT_TRUE(wp::test::spinUntil([&] { return window.has("open"); }, 20s));
    ASSERT_TRUE(service->hasSnapshotManager());

    // Gone mid-pass, with the grabber's session playing and its seeks and
    // saves pending: nothing may reach it afterwards.
    ASSERT_TRUE(wp::test::spinUntil(
        [&] {
            const auto sessions = sessionsCommands(sim);
            return sessions.size() == 2 &&
                   std::any_of(sessions.begin(), sessions.end(), [](const QStringList &words) {
                       return words.contains("seek");
                   });
        },
        30s));
    KLPlaybackThumbnailRequester::install(nullptr);
    service.reset();
    wp::test::spinFor(3s);
    session.setWindow_delegate(nullptr);
}

} // namespace
