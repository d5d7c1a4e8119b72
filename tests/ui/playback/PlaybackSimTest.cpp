// The playback panel against the simulated recorder, with the real service,
// session managers and export: what the recorder is asked, and what the
// window shows of its answers.
#include "MovieReader.h"
#include "MainWindowSimSupport.h"
#include "EventLoop.h"
#include "UiPlaybackTestSupport.h"
#include "SceneViewMeasures.h"
#include "ScopedTimeZone.h"
#include "media/export/ExportWriterWorker.h"
#include "media/export/KLExportMediaManager.h"
#include "ui/playback/ExportProgressPanel.h"
#include "ui/playback/KLPlaybackSessionCloser.h"
#include "media/playback/KLPlaybackSessionControlManager.h"
#include "ui/playback/PlaybackDay.h"
#include "ui/scene/NodeGraphicsScene.h"
#include "ui/scene/NodeSceneView.h"
#include "ui/scene/SpriteNode.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using namespace wp::test;
using wp::ui::PlaybackDay;

namespace {

// Two H.264 cameras; the first recorded all through yesterday and today
// (UTC days), ten alarm minutes yesterday at noon, and around both
// daylight-saving changes of 2014.
std::string playbackScenario()
{
    auto scenario = nlohmann::json::parse(gridScenario(2, 320, 180, 5));
    nlohmann::json recordings = nlohmann::json::array();
    for (int daysAgo : {1, 0})
        recordings.push_back(
            {{"channel", 1}, {"type", "normal"}, {"days_ago", daysAgo}, {"start", "00:00:00"}, {"end", "24:00:00"}});
    recordings.push_back(
        {{"channel", 1}, {"type", "alarm"}, {"days_ago", 1}, {"start", "12:00:00"}, {"end", "12:10:00"}});
    for (const auto &[from, to] : {std::pair{"2014-03-28T00:00:00Z", "2014-04-02T00:00:00Z"},
                                   std::pair{"2014-10-24T00:00:00Z", "2014-10-29T00:00:00Z"}})
        recordings.push_back({{"channel", 1}, {"type", "normal"}, {"start", from}, {"end", to}});
    scenario["recordings"] = recordings;
    return scenario.dump();
}

QString utcIso(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// A logged-in main window over the simulator, the process (and the
// simulator) in `zone`.
class PlaybackRig {
public:
    explicit PlaybackRig(const char *zone = "UTC") : zone_(zone) {}
    // Sessions the window lets go of are closed while the recorder is there.
    ~PlaybackRig()
    {
        w.controller.reset();
        spinUntil([] { return KLPlaybackSessionCloser::pendingCount() == 0; }, 30s);
    }
    PlaybackRig(const PlaybackRig &) = delete;
    PlaybackRig &operator=(const PlaybackRig &) = delete;

    void enterPlayback() { w->playbackBtnClicked(); }
    static PlaybackDay::Window today() { return PlaybackDay::window(QDate::currentDate()); }
    // Playback mode with today of the first channel, its session open.
    bool openToday()
    {
        enterPlayback();
        play(0);
        return waitForSession(today());
    }
    void play(int channel)
    {
        w->playbackSourceListDoubleClicked(login.server->channelAt(channel));
        rememberPlaceholder();
    }

    nlohmann::json sessions() const { return sim.controlGet("/sim/playback/log").at("sessions"); }
    // The session over exactly that range, in that state; null when none.
    nlohmann::json session(const PlaybackDay::Window &range, const char *state = "open") const
    {
        for (const auto &s : sessions())
            if (s.at("from") == utcIso(range.start).toStdString() && s.at("to") == utcIso(range.end).toStdString() &&
                s.at("state") == state)
                return s;
        return nullptr;
    }
    // For an open session, until the window's manager knows it too.
    bool waitForSession(const PlaybackDay::Window &range, const char *state = "open") const
    {
        return spinUntil([&] { return !session(range, state).is_null(); }, 30s) &&
               (std::string_view(state) != "open" ||
                spinUntil([&] { return w->playbackPanel().currentPlaybackManager() && w->playbackPanel().currentPlaybackManager()->isSessionOpened(); },
                          30s));
    }
    // The session's commands other than its media requests.
    static nlohmann::json commands(const nlohmann::json &session)
    {
        nlohmann::json found = nlohmann::json::array();
        for (const auto &command : session.at("commands"))
            if (command.at("cmd") != "get" && command.at("cmd") != "get_notime")
                found.push_back(command);
        return found;
    }
    // The time of the last seek the open session over `range` got, "yyyyMMddHHmmss"; empty before one.
    std::string lastSeek(const PlaybackDay::Window &range) const
    {
        const nlohmann::json s = session(range);
        std::string last;
        if (!s.is_null())
            for (const auto &command : commands(s))
                if (command.at("cmd") == "seek")
                    last = command.at("args").value("seek_time", "");
        return last;
    }
    static QStringList words(const nlohmann::json &session)
    {
        QStringList out;
        for (const auto &command : commands(session))
            out << QString::fromStdString(command.at("cmd").get<std::string>());
        return out;
    }
    // The recording-list requests of the channel's normal tree since the log was cleared, by day folder.
    QStringList listedDays() const
    {
        QStringList days;
        const QString prefix = QStringLiteral("func=0&path=/record_nvr/channel1/");
        for (const auto &record : sim.requests()) {
            if (record.at("path") != "/cgi-bin/rec_file.cgi")
                continue;
            const QString query = QString::fromStdString(record.at("query").get<std::string>());
            if (query.startsWith(prefix))
                days << query.mid(prefix.size(), 10);
        }
        days.removeDuplicates();
        days.sort();
        return days;
    }
    // Waits until no recording list has been asked for a while and none
    // waits or runs: the lists of a step are asked for one after the other,
    // after the step, and nothing marks the last one.
    void waitForQuietLists() const
    {
        qsizetype before = -1;
        for (int quietRounds = 0; quietRounds < 3;) {
            spinFor(250ms);
            const qsizetype now = listRequests();
            const bool idle = SimLogin::service().pendingRecordingListCount() == 0;
            quietRounds = now == before && idle ? quietRounds + 1 : 0;
            before = now;
        }
    }
    qsizetype listRequests() const
    {
        qsizetype count = 0;
        for (const auto &record : sim.requests())
            count += record.at("path") == "/cgi-bin/rec_file.cgi" ? 1 : 0;
        return count;
    }
    // A picture of the session, not the tile's placeholder.
    bool pictureShown() const
    {
        const QImage shown = w.playbackTile().latestPlaybackImg();
        return !shown.isNull() && shown != placeholder;
    }
    void rememberPlaceholder() { placeholder = w.playbackTile().latestPlaybackImg(); }
    QImage placeholder;

    // Drags the seek bar in small steps to that second of the shown day and lets go.
    void dragSeekBarTo(double seconds)
    {
        KLTimeSliderLayer &timeline = w.timeline();
        auto *seekBar = dynamic_cast<wp::ui::SpriteNode *>(timeline.childNodeWithName(QStringLiteral("SEEKBAR")));
        ASSERT_TRUE(seekBar);
        const double target = timeline.timeSegMinX() +
                              ((seconds + 0.5) / 86400) * (double(timeline.timeSegMaxX()) - timeline.timeSegMinX());
        const double from = seekBar->position().x;
        const double step = target > from ? 2 : -2;
        timeline.mouseDown({from, 40});
        for (double x = from + step; step > 0 ? x < target : x > target; x += step)
            timeline.mouseDragged({x, 40});
        timeline.mouseDragged({target, 40});
        timeline.mouseUp({target, 40});
    }
    // Whether a session of the log has been sent a seek.
    bool anySessionSeeked() const
    {
        for (const auto &s : sessions())
            if (!seekTimes(s).isEmpty())
                return true;
        return false;
    }
    // The seek times the session was sent, in order.
    static QStringList seekTimes(const nlohmann::json &session)
    {
        QStringList times;
        for (const auto &command : commands(session))
            if (command.at("cmd") == "seek")
                times << QString::fromStdString(command.at("args").value("seek_time", ""));
        return times;
    }
    int openSessions() const
    {
        int open = 0;
        for (const auto &s : sessions())
            open += s.at("state") == "open" ? 1 : 0;
        return open;
    }
    QString tileStatus() const { return w.playbackTile().statusText(); }

private:
    ScopedTimeZone zone_;
    QuickTimings quick_;

public:
    NvrSim sim{playbackScenario()};
    SimLogin login{sim, QStringLiteral("admin"), QStringLiteral("admin-pass")};
    PlaybackWindow w{login.server};
};

class PlaybackSim : public ::testing::Test {
protected:
    std::optional<PlaybackRig> rig{std::in_place};
};

TEST_F(PlaybackSim, TreeDoubleClickOpensTodayPicturesFollowAndMonitorModeClosesIt)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.enterPlayback();
    r.sim.clearLog();
    r.play(0);
    const PlaybackDay::Window today = PlaybackDay::window(QDate::currentDate());
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    EXPECT_TRUE(spinUntil([&] { return r.listedDays().contains(today.start.date().toString(Qt::ISODate)); }, 30s))
        << r.listedDays().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(QDate::currentDate()));

    // The shuttle's play button.
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s)) << r.sessions().dump();
    EXPECT_FALSE(r.w->playbackPanel().isPaused());
    const QString first = r.w.timeLabel();
    ASSERT_TRUE(spinUntil([&] { return r.w.timeLabel() != first; }, 30s)) << "the time label follows the pictures";
    EXPECT_TRUE(QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss")).isValid()) << r.w.timeLabel().toStdString();

    r.w->monitorBtnClicked();
    EXPECT_TRUE(r.waitForSession(today, "closed")) << r.sessions().dump();
    EXPECT_TRUE(spinUntil([&] { return !r.pictureShown(); })) << "the tile shows its placeholder again";
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(r.w.timeLabel().size(), 8);
    EXPECT_FALSE(r.pictureShown()) << "the tile shows its placeholder again";
}

TEST_F(PlaybackSim, SeekBarReleaseSeeksPauseAndPlayFromPause)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();

    // A seek needs the session's stream: the shuttle's play button first.
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));

    // Drag the seek bar to 00:30:15 and let go.
    KLTimeSliderLayer &timeline = r.w.timeline();
    auto *seekBar = dynamic_cast<wp::ui::SpriteNode *>(timeline.childNodeWithName(QStringLiteral("SEEKBAR")));
    ASSERT_TRUE(seekBar);
    const double target =
        timeline.timeSegMinX() + (1815.5 / 86400) * (double(timeline.timeSegMaxX()) - timeline.timeSegMinX());
    timeline.mouseDown({seekBar->position().x, 40});
    for (double x = seekBar->position().x + 2; x < target; x += 2)
        timeline.mouseDragged({x, 40});
    timeline.mouseDragged({target, 40});
    EXPECT_EQ(r.w.timeLabel(), QStringLiteral("00:30:15")) << "a drag shows its time";
    timeline.mouseUp({target, 40});
    const std::string expected =
        (QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("003015")).toStdString();
    EXPECT_TRUE(spinUntil([&] { return r.lastSeek(today) == expected; }, 30s))
        << r.lastSeek(today) << r.session(today).dump();

    r.w->playbackPanel().pausePlayback();
    EXPECT_TRUE(r.w->playbackPanel().isPaused());
    ASSERT_TRUE(spinUntil([&] { return !r.w->playbackPanel().currentPlaybackManager()->isPlaying(); }, 30s));
    r.w->playbackPanel().startPlayback(4, -1);
    ASSERT_TRUE(spinUntil([&] { return !r.w->playbackPanel().isPaused(); }, 30s)) << r.session(today).dump();
    const QStringList words = PlaybackRig::words(r.session(today));
    const qsizetype pause = words.lastIndexOf(QStringLiteral("pause"));
    ASSERT_GE(pause, 0) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(words.mid(pause), (QStringList{QStringLiteral("pause"), QStringLiteral("speed"), QStringLiteral("rew"), QStringLiteral("play")}))
        << words.join(QLatin1Char(' ')).toStdString();
    const nlohmann::json all = PlaybackRig::commands(r.session(today));
    EXPECT_EQ(all.at(pause + 1).at("args").value("speed", ""), "4");
    EXPECT_EQ(r.session(today).at("direction"), -1);
}

// A drag of the seek bar in the window while pictures keep arriving: the bar
// stays under the pointer in steps of 3 px, also when the pointer leaves the
// timeline, and playback goes on where the bar was let go.
TEST_F(PlaybackSim, SeekBarDragWhilePicturesArriveSeeksWhereReleased)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.w->window()->resize(1280, 800);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));

    auto *skView = r.w->window()->findChild<wp::ui::NodeSceneView *>(QStringLiteral("skView"));
    ASSERT_TRUE(skView);
    QWidget *viewport = skView->viewport();
    KLTimeSliderLayer &timeline = r.w.timeline();
    const wp::ui::SceneNode *seekBar = timeline.childNodeWithName(QStringLiteral("SEEKBAR"));
    ASSERT_TRUE(seekBar);
    const auto nextPicture = [&] {
        const QImage before = r.w.playbackTile().latestPlaybackImg();
        return spinUntil([&] { return r.w.playbackTile().latestPlaybackImg() != before; }, 30s);
    };
    ASSERT_TRUE(nextPicture());

    QPoint at = onViewport(*skView, {seekBar->position().x, 40});
    sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int step = 0; step < 12; ++step) {
        at += QPoint(3, step < 8 ? 0 : -30); // the last steps go up and off the timeline
        sendMouse(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        const double pointerX = skView->nodeScene()->modelPoint(skView->mapToScene(at)).x;
        ASSERT_TRUE(nextPicture()) << step;
        EXPECT_NEAR(seekBar->position().x, pointerX, 1e-6) << "a picture took the bar from the pointer at step " << step;
        const QTime underPointer = QTime(0, 0).addSecs(int((seekBar->position().x - timeline.timeSegMinX()) /
                                                           (double(timeline.timeSegMaxX()) - timeline.timeSegMinX()) *
                                                           86400));
        const QTime shown = QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss"));
        EXPECT_LE(std::abs(underPointer.secsTo(shown)), 1)
            << "a picture took the time label from the drag at step " << step << ": " << r.w.timeLabel().toStdString();
    }
    const double releasedX = seekBar->position().x;
    sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    const qint64 second = qint64((releasedX - timeline.timeSegMinX()) /
                                 (double(timeline.timeSegMaxX()) - timeline.timeSegMinX()) * 86400);
    const QTime released = QTime(0, 0).addSecs(int(second));
    const std::string expected =
        (QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + released.toString(QStringLiteral("HHmmss")))
            .toStdString();
    EXPECT_TRUE(spinUntilAsking([&] { return r.lastSeek(today) == expected; }, 30s)) << r.lastSeek(today);
    // Pictures follow from the time let go of.
    EXPECT_TRUE(spinUntil([&] {
        const QTime shown = QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss"));
        return shown.isValid() && released.secsTo(shown) >= 0 && released.secsTo(shown) < 10;
    }, 30s)) << r.w.timeLabel().toStdString() << " for " << released.toString().toStdString();
}

// A list that arrives for a channel no longer played is not drawn over the
// channel that plays now.
TEST_F(PlaybackSim, ListsOfAnotherChannelAreNotDrawn)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.enterPlayback();
    r.play(0);
    ASSERT_TRUE(spinUntil([&] { return !r.w.timeline().arrayTimeFileName().isEmpty(); }, 30s));
    for (const QString &file : r.w.timeline().arrayTimeFileName())
        EXPECT_TRUE(file.contains(QStringLiteral("/channel1/"))) << file.toStdString();

    r.play(1);
    EXPECT_TRUE(r.w.timeline().arrayTimeFileName().isEmpty()) << "a new channel starts on a clear timeline";
    r.waitForQuietLists();
    // Late answers for the first channel, as the service hands them on.
    for (const bool isAlarm : {false, true})
        emit r.w->serviceBridge()->recFileNamesReceived(0, r.login.server, isAlarm);
    EXPECT_TRUE(r.w.timeline().arrayTimeFileName().isEmpty());
    EXPECT_TRUE(r.w.timeline().arrayTimeAlarmFileName().isEmpty());
}

// The date-range panel opens on the range that plays, which OK takes as it
// stands; a range that ends before it begins is refused there with a word,
// before the recorder is asked anything, and the timeline keeps what it shows.
TEST_F(PlaybackSim, DateRangePanelRefusesAnEndBeforeItsBeginBeforeAnyRequest)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    // Yesterday, with its alarm block.
    r.w->playbackPanel().btnDateBeforeclicked();
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const PlaybackDay::Window played = PlaybackDay::window(yesterday);
    ASSERT_TRUE(r.waitForSession(played)) << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return !r.w.timeline().arrayTimeAlarmDisplay().empty(); }, 30s));
    r.waitForQuietLists();
    const std::size_t normalBars = r.w.timeline().arrayTimeDisplay().size();
    const std::size_t alarmBars = r.w.timeline().arrayTimeAlarmDisplay().size();

    KLPlaybackTimeDetailSettingPanel *panel = r.w->playbackPanel().panelPlaybackTimeSetting();
    const auto begin = [panel] {
        return QDateTime(panel->datepickerStartDate()->date(), panel->datepickerStartTime()->time())
            .toString(Qt::ISODate)
            .toStdString();
    };
    const auto end = [panel] {
        return QDateTime(panel->datepickerEndDate()->date(), panel->datepickerEndTime()->time())
            .toString(Qt::ISODate)
            .toStdString();
    };
    const std::string playedStart = played.start.toString(Qt::ISODate).toStdString();
    const std::string playedEnd = played.end.toString(Qt::ISODate).toStdString();
    r.w->playbackPanel().btnCalendarclicked();
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(begin(), playedStart);
    EXPECT_EQ(end(), playedEnd);
    EXPECT_TRUE(panel->lblDurationWarning()->isHidden());

    // Begin today 11:58:30, end yesterday 12:05:00.
    r.sim.clearLog();
    panel->datepickerStartDate()->setDate(QDate::currentDate());
    panel->datepickerStartTime()->setTime(QTime(11, 58, 30));
    panel->datepickerEndDate()->setDate(yesterday);
    panel->datepickerEndTime()->setTime(QTime(12, 5));
    panel->btnOKClicked();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->lblDurationWarning()->isHidden());
    EXPECT_EQ(panel->lblDurationWarning()->text().toStdString(), "The end of the range must come after its begin.");
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    for (const auto &request : r.sim.requests())
        EXPECT_TRUE(request.at("path") != "/cgi-bin/kplay.cgi" && request.at("path") != "/cgi-bin/rec_file.cgi")
            << request.dump();
    EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(yesterday));
    EXPECT_EQ(r.w.timeline().arrayTimeDisplay().size(), normalBars);
    EXPECT_EQ(r.w.timeline().arrayTimeAlarmDisplay().size(), alarmBars) << "the alarm block stays";
    EXPECT_FALSE(r.session(played).is_null()) << "the day plays on";

    // Opened again, it proposes what plays once more, and OK plays it.
    r.w->playbackPanel().playbackDateSettingsPanelCancel();
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    r.w->playbackPanel().btnCalendarclicked();
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(begin(), playedStart);
    EXPECT_EQ(end(), playedEnd);
    panel->btnOKClicked();
    EXPECT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    EXPECT_TRUE(r.waitForSession(played)) << r.sessions().dump();
}

// The day buttons step by calendar days: each shows its date, opens its
// session from its local midnight to the next, and lists that day and the
// one its end falls on, also on the days of 23 and 25 hours.
struct DayChange {
    const char *zone;
    QDate day;
};

void PrintTo(const DayChange &change, std::ostream *os)
{
    *os << change.zone << ' ' << change.day.toString(Qt::ISODate).toStdString();
}

class PlaybackDaySteps : public ::testing::TestWithParam<DayChange> {};

TEST_P(PlaybackDaySteps, DayBeforeAndAfterStepByCalendarDays)
{
    const DayChange change = GetParam();
    PlaybackRig r(change.zone);
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    // The range panel's answer for the whole day before the change.
    const PlaybackDay::Window start = PlaybackDay::window(change.day.addDays(-1));
    ASSERT_TRUE(r.w->playbackPanel().playbackDateSettingsPanelComfirmDateWithString(
        PlaybackDay::label(change.day.addDays(-1)), QStringLiteral("00:00:00"), start.start, start.end));
    ASSERT_TRUE(r.waitForSession(start));
    r.waitForQuietLists();

    // Onto the day of the change and off it, both ways.
    const struct {
        int step; // +1 after, -1 before
        int dayOffset;
    } steps[] = {{+1, 0}, {+1, 1}, {-1, 0}, {-1, -1}};
    for (const auto &s : steps) {
        const QDate day = change.day.addDays(s.dayOffset);
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        r.sim.clearLog();
        if (s.step > 0)
            r.w->playbackPanel().btnDateAfterclicked();
        else
            r.w->playbackPanel().btnDateBeforeclicked();
        EXPECT_EQ(r.w.dateLabel(), PlaybackDay::label(day));
        EXPECT_EQ(r.w.timeLabel(), QStringLiteral("00:00:00"));
        const PlaybackDay::Window window = PlaybackDay::window(day);
        EXPECT_EQ(r.w.timeline().playbackDate(), window.start);
        EXPECT_TRUE(r.waitForSession(window)) << r.sessions().dump();
        // The lists of the day and of the one its end falls on.
        const QStringList expected{day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)};
        EXPECT_TRUE(spinUntil([&] { return r.listedDays().size() >= 2; }, 30s));
        r.waitForQuietLists();
        EXPECT_EQ(r.listedDays(), expected) << r.listedDays().join(QLatin1Char(' ')).toStdString();
    }
    // Each replaced session was closed; the last one plays on.
    EXPECT_TRUE(spinUntil([] { return KLPlaybackSessionCloser::pendingCount() == 0; }, 30s));
    int open = 0;
    for (const auto &session : r.sessions())
        open += session.at("state") == "open" ? 1 : 0;
    EXPECT_EQ(open, 1) << r.sessions().dump();
}

INSTANTIATE_TEST_SUITE_P(DaylightSavingChanges, PlaybackDaySteps,
                         ::testing::Values(DayChange{"UTC", QDate(2014, 3, 30)},
                                           DayChange{"Europe/Berlin", QDate(2014, 3, 30)},
                                           DayChange{"Europe/Berlin", QDate(2014, 10, 26)}),
                         [](const ::testing::TestParamInfo<DayChange> &param) {
                             return std::string(param.param.zone[0] == 'U' ? "Utc" : "Berlin") +
                                    param.param.day.toString(QStringLiteral("yyyyMMdd")).toStdString();
                         });

// A time chosen before the first play, or while paused, is where playing
// starts: the seek goes to the session before its play, and the first
// picture is of that time.
TEST_F(PlaybackSim, TimeChosenWhileNothingPlaysIsWherePlayingStarts)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

    r.dragSeekBarTo(11 * 3600 + 58 * 60 + 56);
    EXPECT_EQ(r.w.timeLabel(), QStringLiteral("11:58:56"));
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s)) << r.session(today).dump();
    EXPECT_EQ(PlaybackRig::words(r.session(today)),
              (QStringList{QStringLiteral("open"), QStringLiteral("speed"), QStringLiteral("ff"),
                           QStringLiteral("seek"), QStringLiteral("play")}))
        << r.session(today).dump();
    EXPECT_EQ(PlaybackRig::seekTimes(r.session(today)), QStringList{day + QStringLiteral("115856")});
    const QTime first = QTime::fromString(r.w.timeLabel(), QStringLiteral("HH:mm:ss"));
    EXPECT_GE(first, QTime(11, 58, 56)) << r.w.timeLabel().toStdString();
    EXPECT_LT(first, QTime(11, 59, 10)) << r.w.timeLabel().toStdString();

    // Paused, then a drag: playing goes on from the dragged time.
    r.w->playbackPanel().pausePlayback();
    ASSERT_TRUE(spinUntil([&] { return !r.w->playbackPanel().currentPlaybackManager()->isPlaying(); }, 30s));
    r.dragSeekBarTo(15 * 3600 + 10 * 60);
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(spinUntil([&] { return !r.w->playbackPanel().isPaused(); }, 30s));
    EXPECT_EQ(PlaybackRig::seekTimes(r.session(today)).value(1), day + QStringLiteral("151000"))
        << r.session(today).dump();
    const QStringList words = PlaybackRig::words(r.session(today));
    EXPECT_EQ(words.mid(words.lastIndexOf(QStringLiteral("pause"))),
              (QStringList{QStringLiteral("pause"), QStringLiteral("speed"), QStringLiteral("ff"),
                           QStringLiteral("seek"), QStringLiteral("play")}))
        << words.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(spinUntil([&] { return r.w.timeLabel().startsWith(QStringLiteral("15:10")); }, 30s))
        << r.w.timeLabel().toStdString();
}

// The timeline thumbnails of a day are made by a session of their own; leaving
// playback mode ends it instead of letting it seek on through the day.
TEST_F(PlaybackSim, LeavingPlaybackModeClosesTheThumbnailSession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    const ThumbnailMaking making;
    const std::shared_ptr<KLDataServiceThumbnails> &thumbnails = making.service;

    r.enterPlayback();
    r.play(0);
    // The window's session and the grabber's, seeking.
    ASSERT_TRUE(spinUntil(
        [&] { return r.openSessions() == 2 && r.anySessionSeeked(); }, 30s))
        << r.sessions().dump();
    r.w->monitorBtnClicked();
    EXPECT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 20s)) << r.sessions().dump();
    EXPECT_TRUE(spinUntil([&] { return !thumbnails->hasSnapshotManager() && thumbnails->stoppingCount() == 0; }, 10s));
}

// An open the recorder refuses leaves the channel stopped, and says so; the
// play button then opens a new session.
TEST_F(PlaybackSim, RefusedOpenSaysStoppedAndPlayOpensANewSession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    r.enterPlayback();
    r.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -2}});
    r.play(0);
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s))
        << r.tileStatus().toStdString();
    EXPECT_TRUE(r.w->playbackPanel().isPaused());
    EXPECT_FALSE(r.w.timeline().isPlaying());

    r.w->playbackPanel().startPlayback(1, 1);
    const PlaybackDay::Window today = PlaybackDay::window(QDate::currentDate());
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s)) << r.session(today).dump();
    EXPECT_EQ(PlaybackRig::words(r.session(today)),
              (QStringList{QStringLiteral("open"), QStringLiteral("speed"), QStringLiteral("ff"),
                           QStringLiteral("play")}));
    EXPECT_TRUE(r.tileStatus().isEmpty()) << r.tileStatus().toStdString();
}

// A stream that breaks off mid-play stops the playback visibly; play opens a
// new session where the pictures stopped, as does choosing the channel again.
TEST_F(PlaybackSim, StreamBrokenOffSaysStoppedAndPlayGoesOnInANewSession)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.dragSeekBarTo(9 * 3600);
    r.sim.control("/sim/playback/stream-faults", {{"end_after", 20}, {"cut_frame", true}});
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s))
        << r.sessions().dump();
    EXPECT_TRUE(r.w->playbackPanel().isPaused());
    EXPECT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 30s)) << "what was left of it is closed";
    const QString stoppedAt = r.w.timeLabel();
    ASSERT_TRUE(stoppedAt.startsWith(QStringLiteral("09:00"))) << stoppedAt.toStdString();

    r.sim.control("/sim/playback/log/clear");
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return !r.w->playbackPanel().isPaused(); }, 30s)) << r.sessions().dump();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(PlaybackRig::seekTimes(r.session(today)),
              QStringList{day + QString(stoppedAt).remove(QLatin1Char(':'))})
        << r.session(today).dump();
    EXPECT_TRUE(r.tileStatus().isEmpty());

    // Broken off again: a double-click on the channel opens its next session.
    r.sim.control("/sim/playback/faults", {{"cmd", "pause"}, {"code", -11}});
    r.w->playbackPanel().pausePlayback();
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 30s))
        << r.sessions().dump();
    ASSERT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 30s));
    r.play(0);
    EXPECT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    EXPECT_TRUE(r.tileStatus().isEmpty());
}

// A stream that falls silent past the client's time-out stops the playback
// the same way, and play goes on in a new session.
TEST_F(PlaybackSim, StalledStreamSaysStoppedOnceItTimesOut)
{
    PlaybackRig &r = *rig;
    ASSERT_TRUE(r.login.ready);
    ASSERT_TRUE(r.openToday());
    const PlaybackDay::Window today = PlaybackRig::today();
    r.sim.control("/sim/playback/stream-faults", {{"stall_after", 10}});
    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(spinUntil([&] { return r.pictureShown(); }, 30s));
    ASSERT_TRUE(spinUntil([&] { return r.tileStatus() == QStringLiteral("Playback stopped"); }, 60s))
        << r.sessions().dump();
    EXPECT_TRUE(r.w->playbackPanel().isPaused());
    ASSERT_TRUE(spinUntil([&] { return r.openSessions() == 0; }, 30s));

    r.w->playbackPanel().startPlayback(1, 1);
    ASSERT_TRUE(r.waitForSession(today)) << r.sessions().dump();
    EXPECT_TRUE(spinUntil([&] { return !r.w->playbackPanel().isPaused(); }, 30s)) << r.sessions().dump();
}

class PlaybackExportSim : public PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackRig &r = *rig;
        ASSERT_TRUE(r.login.ready);
        ASSERT_TRUE(r.openToday());
    }
    // Asks for an export of yesterday from 12:00:00 UTC on, as the timeline
    // does, and answers the dialog with `path`.
    void exportSeconds(int seconds, const QString &path)
    {
        PlaybackRig &r = *rig;
        const QDateTime begin(QDate::currentDate().addDays(-1), QTime(12, 0), Qt::UTC);
        r.w.timeline().setIsExporting(true);
        ASSERT_TRUE(r.w->playbackPanel().startExportVideoWithBeginDate(begin.toLocalTime(),
                                                                       begin.addSecs(seconds).toLocalTime(),
                                                                       false));
        r.w.savePanel->answer(path);
    }
    bool sheetShown() const { return rig->w->playbackPanel().panelExportProgress()->isVisible(); }
    QString moviePath(const char *name) const { return rig->w.dir.filePath(QString::fromLatin1(name)); }
};

// An alarm-only export counts what it writes: the alarm recording that
// covers the first 20 s of an 80 s range is all of it, so its progress runs
// up to 100 % (not to the quarter of the range it covers) before the sheet
// closes.
TEST_F(PlaybackExportSim, AlarmOnlyProgressCountsTheRecordingsItWrites)
{
    PlaybackRig &r = *rig;
    // Yesterday's lists, with its alarm minutes from 12:00:00 to 12:10:00.
    r.w->playbackPanel().btnDateBeforeclicked();
    ASSERT_TRUE(spinUntil([&] { return !r.w.timeline().arrayTimeAlarmDisplay().empty(); }, 30s));
    const QDateTime begin(QDate::currentDate().addDays(-1), QTime(12, 9, 40), Qt::UTC);
    const QString path = moviePath("alarms.mp4");
    r.w.timeline().setIsExporting(true);
    ASSERT_TRUE(r.w->playbackPanel().startExportVideoWithBeginDate(begin.toLocalTime(),
                                                                   begin.addSecs(80).toLocalTime(), true));
    r.w.savePanel->answer(path);
    QProgressBar *progress = r.w->playbackPanel().panelExportProgress()->progressBar();
    int highest = 0;
    ASSERT_TRUE(spinUntil([&] {
        highest = std::max(highest, progress->value());
        return QFile::exists(path) && !r.w.timeline().isExporting() && !sheetShown();
    }, 120s));
    highest = std::max(highest, progress->value());
    EXPECT_GE(highest, 95) << "the last pictures are the last of what is written";
    EXPECT_FALSE(r.w.alert("exportFailureAlert"));
    const MovieSummary movie = readMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_NEAR(movie.videoDuration, 20, 1.5);
}

TEST_F(PlaybackExportSim, RangeIsWrittenToTheChosenMovie)
{
    PlaybackRig &r = *rig;
    const QString path = moviePath("range.mp4");
    exportSeconds(10, path);
    ASSERT_TRUE(r.w->playbackPanel().exportManager());
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(path) && !r.w.timeline().isExporting() && !sheetShown(); },
                          120s));
    EXPECT_FALSE(r.w.alert("exportFailureAlert"));
    EXPECT_FALSE(r.w.alert("exportEmptyAlert"));
    const MovieSummary movie = readMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.height, 180);
    EXPECT_NEAR(movie.videoDuration, 10, 1.5);
}

// While the recorder holds the export's pictures back: a full-screen change
// keeps the timeline locked, and the sheet's cancel ends the export.
TEST_F(PlaybackExportSim, FullScreenMidExportKeepsTheLockAndCancelEndsIt)
{
    PlaybackRig &r = *rig;
    r.sim.control("/sim/playback/stream-faults", {{"stall_after", 10}});
    const QString path = moviePath("stalled.mp4");
    exportSeconds(60, path);
    ASSERT_TRUE(spinUntil([&] { return sheetShown(); }, 60s)) << "the first picture opens the sheet";
    EXPECT_TRUE(r.w.timeline().isExporting());

    r.w->notifyToogleFullScreen(true);
    EXPECT_TRUE(r.w.timeline().isExporting()) << "the new timeline is locked too";
    r.w->notifyToogleFullScreen(false);
    EXPECT_TRUE(r.w.timeline().isExporting());
    EXPECT_TRUE(sheetShown());

    r.w->playbackPanel().panelExportProgress()->btnExportCancel()->click();
    EXPECT_TRUE(spinUntil([&] { return !sheetShown() && !r.w.timeline().isExporting(); }, 60s));
    EXPECT_FALSE(r.w.alert("exportFailureAlert"));
}

// A movie that cannot be written (its folder is gone) is told once, with
// where it was to go, and the export's session is closed.
TEST_F(PlaybackExportSim, AnUnwritableMovieShowsOneAlertNamingTheFile)
{
    PlaybackRig &r = *rig;
    const QString path = moviePath("gone/range.mp4");
    exportSeconds(10, path);
    ASSERT_TRUE(spinUntil([&] { return r.w.alert("exportFailureAlert") != nullptr; }, 60s));
    EXPECT_TRUE(spinUntil([&] { return !r.w.timeline().isExporting() && !sheetShown(); }, 30s));
    // Whatever else the failed export was to tell has been told by the time
    // its session is closed at the recorder.
    EXPECT_TRUE(spinUntilAsking([&] {
        int open = 0;
        for (const auto &session : r.sessions())
            open += session.at("state") == "open" ? 1 : 0;
        return open == 1; // the playback session alone
    }, 30s)) << r.sessions().dump();
    ASSERT_TRUE(ExportWriterWorker::waitForAll(30s));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    const auto alerts = r.w->window()->findChildren<QMessageBox *>(QStringLiteral("exportFailureAlert"));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front()->informativeText(),
              QStringLiteral("The movie could not be written to %1.").arg(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PlaybackExportSim, SessionRefusedShowsTheAlertAndFreesTheTimeline)
{
    PlaybackRig &r = *rig;
    r.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -5}});
    const QString path = moviePath("refused.mp4");
    exportSeconds(10, path);
    ASSERT_TRUE(spinUntil([&] { return r.w.alert("exportFailureAlert") != nullptr; }, 60s));
    EXPECT_EQ(r.w.alert("exportFailureAlert")->informativeText(), QStringLiteral("Server error. Please try again."));
    EXPECT_TRUE(spinUntil([&] { return !r.w.timeline().isExporting(); }, 30s)) << "the timeline takes input again";
    EXPECT_FALSE(sheetShown());
    EXPECT_FALSE(QFile::exists(path));

    // And a second export goes through.
    r.w.alert("exportFailureAlert")->button(QMessageBox::Ok)->click();
    const QString second = moviePath("second.mp4");
    exportSeconds(5, second);
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(second) && !r.w.timeline().isExporting(); }, 120s));
}

} // namespace
