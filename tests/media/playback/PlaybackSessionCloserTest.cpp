// The program's end and the sessions its windows let go of: once
// KLPlaybackSessionCloser::waitForAll() has returned, the program ends, so
// every session the recorder opened for it must be closed there by then,
// whoever let go of it and whether its open had been answered or not.
#include "EventLoop.h"
#include "MediaPlaybackTestSupport.h"
#include "TimeScale.h"

#include "media/export/ExportWriterWorker.h"
#include "media/export/KLExportMediaManager.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/playback/KLPlaybackTimings.h"
#include "media/playback/PlaybackSession.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "service/records/KLNVRServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using wp::media::PlaybackSession;
using wp::test::recordingTime;
using wp::test::scaled;

namespace {

// One owner of a session, as the program has them: it opens its session when
// made, and lets go of it as it does when its window goes.
class SessionOwner {
public:
    virtual ~SessionOwner() = default;
    // The owner has its session open at the client.
    virtual bool holdsSession() const = 0;
    virtual void letGo() = 0;
};

// The main window's playback panel (a range of a day) or the instant-playback
// window (the interval before now, played backwards from ten minutes back).
class WindowOwner final : public SessionOwner {
public:
    WindowOwner(std::shared_ptr<KLNVRServer> server, bool interval)
    {
        PlaybackSession::Source source;
        source.end = interval ? QDateTime::currentDateTimeUtc() : recordingTime(600);
        if (!interval)
            source.start = recordingTime(0);
        session_ = std::make_unique<PlaybackSession>(std::move(server), source);
        if (interval) {
            session_->seekRelative(85800);
            session_->play({1, -1});
        } else {
            session_->open();
        }
    }
    bool holdsSession() const override { return !session_->sessionID().isEmpty(); }
    void letGo() override
    {
        // As the panel does: the thumbnails of its range go with it.
        KLPlaybackThumbnailRequester::shared()->stopPlaybackSnapshots();
        KLPlaybackSessionCloser::closeAndRelease(std::move(session_));
    }

private:
    std::unique_ptr<PlaybackSession> session_;
};

// An export, given up as the panel gives it up when its window goes.
class ExportOwner final : public SessionOwner {
public:
    explicit ExportOwner(std::shared_ptr<KLNVRServer> server)
        : manager_(std::make_unique<KLExportMediaManager>(std::move(server), 0, recordingTime(0), recordingTime(60),
                                                          false, dir_.filePath(QStringLiteral("export.mp4"))))
    {
        manager_->prepareManager();
    }
    bool holdsSession() const override { return manager_->holdsSession(); }
    void letGo() override
    {
        manager_->cancelExportMedia();
        manager_.reset();
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<KLExportMediaManager> manager_;
};

// The timeline thumbnails of a range, stopped as a window stops them.
class ThumbnailsOwner final : public SessionOwner {
public:
    ThumbnailsOwner(KLDataServiceThumbnails &service, const KLNVRServer &server) : service_(service)
    {
        service_.queryPlaybackSnapshotforServer(server.mIPAdderss(), server.mPort(), 0, QString(), recordingTime(0),
                                                recordingTime(600), KLPlaybackThumbnailRequester::kThumbnailsPerRange);
    }
    bool holdsSession() const override { return !service_.grabberSessionID().isEmpty(); }
    void letGo() override { service_.stopPlaybackSnapshots(); }

private:
    KLDataServiceThumbnails &service_;
};

class SessionCloserSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The thumbnails only open their session here: they never start
        // grabbing, so no thumbnail file is written.
        wp::KLPlaybackTimings timings;
        timings.thumbnailStartDelay = 3600;
        wp::KLPlaybackTimings::setCurrent(timings);
        // Installed, as the program installs it: range sessions ask it.
        KLPlaybackThumbnailRequester::install(thumbnails);
    }
    void TearDown() override
    {
        KLPlaybackSessionCloser::abandonAll();
        KLPlaybackThumbnailRequester::install(nullptr);
        thumbnails.reset();
        ExportWriterWorker::waitForAll(scaled(30s));
        wp::KLPlaybackTimings::setCurrent({});
    }

    // What the recorder holds now; nothing has run since the closer's wait,
    // as nothing runs at the program's end: every session it opened, closed,
    // with a close as its last command.
    ::testing::AssertionResult everySessionClosedAtTheRecorder() const
    {
        const nlohmann::json sessions = sim.controlGet("/sim/playback/log").at("sessions");
        if (sessions.empty())
            return ::testing::AssertionFailure() << "the recorder has opened nothing yet";
        for (const auto &session : sessions)
            if (session.at("state") != "closed" || session.at("commands").back().at("cmd") != "close")
                return ::testing::AssertionFailure() << sessions.dump();
        return ::testing::AssertionSuccess();
    }

    wp::test::NvrSim sim{wp::test::playbackScenario()};
    std::shared_ptr<KLNVRServer> server = wp::test::serverFor(sim);
    std::shared_ptr<KLDataServiceThumbnails> thumbnails = std::make_shared<KLDataServiceThumbnails>(
        [server = server](const QString &, qint64) { return server; });
};

TEST_F(SessionCloserSim, TheEndWaitsForEverySessionLetGoOfWhetherItsOpenWasAnsweredOrNot)
{
    using Make = std::function<std::unique_ptr<SessionOwner>(std::shared_ptr<KLNVRServer>, KLDataServiceThumbnails &)>;
    const struct {
        const char *owner;
        Make make;
    } owners[] = {
        {"the playback panel",
         [](auto nvr, auto &) { return std::make_unique<WindowOwner>(std::move(nvr), false); }},
        {"the instant-playback window",
         [](auto nvr, auto &) { return std::make_unique<WindowOwner>(std::move(nvr), true); }},
        {"an export", [](auto nvr, auto &) { return std::make_unique<ExportOwner>(std::move(nvr)); }},
        {"the thumbnails",
         [](auto nvr, auto &service) { return std::make_unique<ThumbnailsOwner>(service, *nvr); }},
    };
    for (const bool answered : {false, true}) {
        for (const auto &c : owners) {
            SCOPED_TRACE(std::string(c.owner) + (answered ? ", its session open" : ", its open on its way"));
            sim.control("/sim/playback/log/clear");
            // The recorder is slow to answer the open: it opens the session
            // only as it answers, long after the owner has let go of it.
            if (!answered)
                wp::test::addReplyFault(sim, {{"cmd", "open"}, {"delay_ms", 1500}});
            std::unique_ptr<SessionOwner> owner = c.make(server, *thumbnails);
            if (answered) {
                ASSERT_TRUE(wp::test::spinUntil([&] { return owner->holdsSession(); }, scaled(20s)));
            }
            owner->letGo();

            ASSERT_TRUE(KLPlaybackSessionCloser::waitForAll(scaled(20s)));
            EXPECT_TRUE(everySessionClosedAtTheRecorder());
            // Nothing let go of starts thumbnails: a session closed while its
            // open was on its way asks for none once it opens.
            EXPECT_FALSE(thumbnails->hasSnapshotManager());
            owner.reset();
            thumbnails->stopPlaybackSnapshots();
            ASSERT_TRUE(KLPlaybackSessionCloser::waitForAll(scaled(20s)));
        }
    }
}

// A recorder that never answers holds the program's end up only as long as
// its bound, not for the requests' own time-out; what is left is let go of.
TEST_F(SessionCloserSim, AnOpenNeverAnsweredHoldsTheEndOnlyUpToItsBound)
{
    sim.addFault({{"path", "/cgi-bin/kplay.cgi"}, {"stall", true}});
    for (const bool thumbnailsToo : {false, true}) {
        SCOPED_TRACE(thumbnailsToo ? "the thumbnails' session" : "the panel's session");
        std::unique_ptr<SessionOwner> owner;
        if (thumbnailsToo)
            owner = std::make_unique<ThumbnailsOwner>(*thumbnails, *server);
        else
            owner = std::make_unique<WindowOwner>(server, false);
        owner->letGo();
        ASSERT_EQ(KLPlaybackSessionCloser::pendingCount(), 1);

        QElapsedTimer ending;
        ending.start();
        EXPECT_FALSE(KLPlaybackSessionCloser::waitForAll(500ms));
        EXPECT_GE(ending.elapsed(), 500);
        KLPlaybackSessionCloser::abandonAll();
        EXPECT_EQ(KLPlaybackSessionCloser::pendingCount(), 0);
        EXPECT_LT(ending.elapsed(), std::chrono::milliseconds(scaled(10s)).count());
    }
}

} // namespace
