// The playback window against the simulated recorder under a seeded random
// sequence of what users and recorders do: presses on the panel's own
// widgets (play, pause, speed arrows, shuttle and seek-bar drags, day steps,
// date ranges, the alarm filter, double-clicks on the tree's channel rows,
// again and again on the channel chosen, live mode and back, export and its
// cancel; shuttle drags, day opens and live mode and back while no session
// is open, a filter switch while paused in a gap of the alarm recordings)
// mixed with recorder events (a restart, a broken or stalled stream, a
// refused open, a turn refused during a shuttle drag). After each step, once
// the window is quiet (at most 3 s), what the panel shows (play or pause,
// speed and direction, day, time to 2 s, channel) is what the recorder's
// session does, the speed label is the motion Play asks for (after a refused
// turn: the one that played) and the time is where the session stands, the
// recorder holds exactly the sessions the window shows, and what names a
// channel (the tile's title, the tree's selected row, the timeline's bars)
// names the one the panel holds, or none. Back from live mode, a
// double-click on the channel named opens its day.
//
// A failure prints its seed and the shortest sequence found that still
// fails. WP_PLAYBACK_PROPERTY_SEED and WP_PLAYBACK_PROPERTY_ACTIONS choose
// the sequence (CI runs one fixed seed, 60 steps);
// WP_PLAYBACK_PROPERTY_SHRINK_SECONDS bounds the search for a shorter one.
#include "PlaybackSimRig.h"

#include "media/export/KLExportMediaManager.h"
#include "media/playback/KLPlaybackTimings.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "media/stream/KLMediaTimings.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/playback/PlaybackExportController.h"
#include "ui/playback/PlaybackShuttle.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"

#include <QAction>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace wp::test;
using wp::media::PlaybackSession;
using wp::ui::PlaybackDay;

namespace {

enum class Step {
    PressPlay,
    Faster,
    Slower,
    DragShuttle,
    DragSeekBar,
    DayBefore,
    DayAfter,
    RangeAcrossMidnight,
    RangeNarrowed,
    RangeEmpty,
    Filter,
    DoubleClick,
    LiveAndBack,
    Export,
    CancelExport,
    Wait,
    RecorderRestart,
    StreamCut,
    StreamStall,
    RefusedOpen,
    ShuttleWithoutSession,
    DayOpenWithoutSession,
    LiveAndBackWithoutSession,
    LetGoAndShuttle,
    DoubleClickNamed,
    LiveBackAndDoubleClick,
    FilterInGap,
    RefusedTurnByDrag,
};

struct Action {
    Step step;
    int value = 0; // the shuttle's offset, a second of the day, a filter, a channel, frames
};

std::string describe(const Action &a)
{
    switch (a.step) {
    case Step::PressPlay: return "press play/pause";
    case Step::Faster: return "press the faster arrow";
    case Step::Slower: return "press the slower arrow";
    case Step::DragShuttle: return "drag the shuttle to " + std::to_string(a.value) + " units off its centre";
    case Step::DragSeekBar:
        return "drag the seek bar to " + QTime(0, 0).addSecs(a.value).toString(QStringLiteral("HH:mm:ss")).toStdString();
    case Step::DayBefore: return "press the day before";
    case Step::DayAfter: return "press the day after";
    case Step::RangeAcrossMidnight: return "play the range yesterday 23:59:50 to today 00:00:50";
    case Step::RangeNarrowed: return "play the range yesterday 12:00:00 to 12:02:00";
    case Step::RangeEmpty: return "play a range without recordings";
    case Step::Filter: return "choose the filter " + std::to_string(a.value) + " (0 all, 1 alarm, 2 regular)";
    case Step::DoubleClick: return "double-click channel " + std::to_string(a.value);
    case Step::DoubleClickNamed:
        return "double-click the channel named (the first when none) " + std::to_string(a.value) + " time(s)";
    case Step::LiveBackAndDoubleClick:
        return "go to live mode and back and double-click the channel named (the first when none)";
    case Step::LiveAndBack: return "go to live mode and back";
    case Step::Export: return "export five minutes of the day shown";
    case Step::CancelExport: return "cancel the export";
    case Step::Wait: return "wait " + std::to_string(a.value) + " ms";
    case Step::RecorderRestart: return "restart the recorder";
    case Step::StreamCut: return "the recorder cuts the next stream after " + std::to_string(a.value) + " pictures";
    case Step::StreamStall: return "the recorder stalls the next stream after " + std::to_string(a.value) + " pictures";
    case Step::RefusedOpen: return "the recorder refuses the next open";
    case Step::ShuttleWithoutSession:
        return "with no session open, drag the shuttle to " + std::to_string(a.value) + " units off its centre";
    case Step::DayOpenWithoutSession: return "with no session open, press the day after";
    case Step::LiveAndBackWithoutSession: return "with no session open, go to live mode and back";
    case Step::LetGoAndShuttle:
        return "let go of the channel and drag the shuttle to " + std::to_string(a.value) + " units off its centre";
    case Step::FilterInGap:
        return "paused at " + QTime(0, 0).addSecs(a.value).toString(QStringLiteral("HH:mm:ss")).toStdString() +
               ", before any alarm recording, choose the alarm filter";
    case Step::RefusedTurnByDrag:
        return "drag the shuttle " + std::to_string(a.value) +
               " units to the other side of its centre, the recorder refusing the turn during the drag";
    }
    return "?";
}

std::vector<Action> generate(std::uint64_t seed, int count)
{
    std::mt19937_64 random(seed);
    // How often each step comes: what users do most, recorder events seldom.
    const std::vector<std::pair<Step, int>> weights = {
        {Step::PressPlay, 14},  {Step::Faster, 6},       {Step::Slower, 6},          {Step::DragShuttle, 4},
        {Step::DragSeekBar, 8}, {Step::DayBefore, 3},    {Step::DayAfter, 3},        {Step::RangeAcrossMidnight, 2},
        {Step::RangeNarrowed, 2}, {Step::RangeEmpty, 1}, {Step::Filter, 3},          {Step::DoubleClick, 4},
        {Step::LiveAndBack, 2}, {Step::Export, 2},       {Step::CancelExport, 2},    {Step::Wait, 6},
        {Step::RecorderRestart, 1},
        {Step::StreamCut, 2},   {Step::StreamStall, 1},  {Step::RefusedOpen, 1},
        {Step::ShuttleWithoutSession, 2}, {Step::DayOpenWithoutSession, 1}, {Step::LiveAndBackWithoutSession, 1},
        {Step::LetGoAndShuttle, 1},       {Step::FilterInGap, 2},           {Step::RefusedTurnByDrag, 2},
        {Step::DoubleClickNamed, 3},      {Step::LiveBackAndDoubleClick, 2},
    };
    int total = 0;
    for (const auto &[step, weight] : weights)
        total += weight;
    std::vector<Action> actions;
    for (int i = 0; i < count; ++i) {
        int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
        Step step = weights.front().first;
        for (const auto &[candidate, weight] : weights) {
            if (pick < weight) {
                step = candidate;
                break;
            }
            pick -= weight;
        }
        Action action{step};
        switch (step) {
        case Step::DragShuttle:
        case Step::ShuttleWithoutSession:
        case Step::LetGoAndShuttle: action.value = std::uniform_int_distribution<int>(-55, 55)(random); break;
        case Step::RefusedTurnByDrag: action.value = std::uniform_int_distribution<int>(12, 55)(random); break;
        // Before the first alarm recording of either day (10:15 today, 12:00 yesterday).
        case Step::FilterInGap:
            action.value = std::uniform_int_distribution<int>(0, 10 * 3600 + 14 * 60)(random);
            break;
        case Step::DragSeekBar: action.value = std::uniform_int_distribution<int>(0, 86399)(random); break;
        case Step::Filter: action.value = std::uniform_int_distribution<int>(0, 2)(random); break;
        case Step::DoubleClick: action.value = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? 1 : 0; break;
        case Step::DoubleClickNamed: action.value = std::uniform_int_distribution<int>(1, 3)(random); break;
        case Step::StreamCut:
        case Step::StreamStall: action.value = std::uniform_int_distribution<int>(2, 30)(random); break;
        case Step::Wait: action.value = std::uniform_int_distribution<int>(200, 2500)(random); break;
        default: break;
        }
        actions.push_back(action);
    }
    return actions;
}

std::int64_t environmentNumber(const char *name, std::int64_t fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : fallback;
}

// Both cameras recorded all through yesterday and today; the first has ten
// alarm minutes yesterday at noon and today from 10:15.
std::string propertyScenario()
{
    auto scenario = nlohmann::json::parse(playbackScenario());
    scenario["recordings"].push_back(
        {{"channel", 1}, {"type", "alarm"}, {"days_ago", 0}, {"start", "10:15:00"}, {"end", "10:25:00"}});
    for (int daysAgo : {1, 0})
        scenario["recordings"].push_back(
            {{"channel", 2}, {"type", "normal"}, {"days_ago", daysAgo}, {"start", "00:00:00"}, {"end", "24:00:00"}});
    return scenario.dump();
}

// A recorder that answers fast enough for the window to be quiet within
// 3 s after anything: a stalled stream fails after 2 s, a paused session is
// kept (and a lost one found) every second. Thumbnails are made as always.
class QuickPlaybackTimings {
public:
    QuickPlaybackTimings()
    {
        wp::KLPlaybackTimings playback = savedPlayback_;
        playback.keepAliveInterval = 1.0;
        wp::KLPlaybackTimings::setCurrent(playback);
        wp::KLMediaTimings media = savedMedia_;
        media.playbackStreamSilence = 2.0;
        wp::KLMediaTimings::setCurrent(media);
    }
    ~QuickPlaybackTimings()
    {
        wp::KLPlaybackTimings::setCurrent(savedPlayback_);
        wp::KLMediaTimings::setCurrent(savedMedia_);
    }
    QuickPlaybackTimings(const QuickPlaybackTimings &) = delete;
    QuickPlaybackTimings &operator=(const QuickPlaybackTimings &) = delete;

private:
    const wp::KLPlaybackTimings savedPlayback_ = wp::KLPlaybackTimings::current();
    const wp::KLMediaTimings savedMedia_ = wp::KLMediaTimings::current();
};

// One run of a sequence in a window and recorder of its own.
class PropertyRun {
public:
    PropertyRun() = default;
    PropertyRun(const PropertyRun &) = delete;
    PropertyRun &operator=(const PropertyRun &) = delete;

    bool ready() const { return rig_.login.ready; }

    // One line of what the window shows and the recorder holds.
    std::string summary() const
    {
        const PlaybackPanelController &panel = rig_.w->playbackPanel();
        const PlaybackSession *session = panel.session();
        std::ostringstream out;
        out << "state " << (session ? int(session->state()) : -1) << ", " << rig_.speedLabel().toStdString() << ", "
            << rig_.w.dateLabel().toStdString() << " " << rig_.w.timeLabel().toStdString() << ", "
            << (panel.exportController().isExporting() ? "exporting, " : "") << rig_.openNow().size()
            << " at the recorder, \"" << rig_.tileStatus().toStdString() << "\"";
        return out.str();
    }

    // The window in playback mode with the first channel chosen.
    void start()
    {
        rig_.enterPlayback();
        rig_.doubleClickRow(0);
    }

    void perform(const Action &a)
    {
        KLTimeSliderLayer &timeline = rig_.w.timeline();
        PlaybackPanelController &panel = rig_.w->playbackPanel();
        playedBeforeRefusal_.reset();
        openedAfterLiveMode_.reset();
        switch (a.step) {
        case Step::PressPlay: press(timeline, "PLAYBACK_SHUTTLEBTN"); break;
        case Step::Faster: press(timeline, "SHUTTLE_SPEED_ADD"); break;
        case Step::Slower: press(timeline, "SHUTTLE_SPEED_MINUS"); break;
        case Step::ShuttleWithoutSession:
            failTheSession();
            [[fallthrough]];
        case Step::DragShuttle: dragShuttle(a.value); break;
        case Step::DayOpenWithoutSession:
            failTheSession();
            press(rig_.w.timePanel(), "DATEAFTER");
            break;
        case Step::LetGoAndShuttle:
            if (const std::shared_ptr<KLNVRChannel> channel = panel.currentPlaybackChannel())
                rig_.doubleClickRow(channel->mSortOrder());
            dragShuttle(a.value);
            break;
        case Step::DoubleClickNamed:
            for (int i = 0; i < a.value; ++i)
                rig_.doubleClickRow(namedChannel());
            break;
        case Step::LiveBackAndDoubleClick: {
            switchMode();
            const qint64 named = namedChannel();
            rig_.doubleClickRow(named);
            openedAfterLiveMode_ = named;
            break;
        }
        case Step::FilterInGap: filterInGap(a.value); break;
        case Step::RefusedTurnByDrag: refusedTurnByDrag(a.value); break;
        case Step::DragSeekBar:
            if (PlaybackRig::pointOn(timeline, QStringLiteral("SEEKBAR")))
                rig_.dragSeekBarTo(a.value);
            break;
        case Step::DayBefore: press(rig_.w.timePanel(), "DATEBEFORE"); break;
        case Step::DayAfter: press(rig_.w.timePanel(), "DATEAFTER"); break;
        case Step::RangeAcrossMidnight: {
            const QDate today = QDate::currentDate();
            chooseRange(QDateTime(today.addDays(-1), QTime(23, 59, 50)), QDateTime(today, QTime(0, 0, 50)));
            break;
        }
        case Step::RangeNarrowed: {
            const QDate yesterday = QDate::currentDate().addDays(-1);
            chooseRange(QDateTime(yesterday, QTime(12, 0)), QDateTime(yesterday, QTime(12, 2)));
            break;
        }
        case Step::RangeEmpty: {
            const QDate earlier = QDate::currentDate().addDays(-3);
            chooseRange(QDateTime(earlier, QTime(10, 0)), QDateTime(earlier, QTime(10, 30)));
            break;
        }
        case Step::Filter:
            panel.menuRecordingtType()->actions().value(a.value)->trigger();
            break;
        case Step::DoubleClick: rig_.doubleClickRow(a.value); break;
        case Step::LiveAndBackWithoutSession:
            failTheSession();
            [[fallthrough]];
        case Step::LiveAndBack: switchMode(); break;
        case Step::Export: startExport(); break;
        case Step::CancelExport:
            if (ExportProgressPanel *sheet = panel.exportController().panelExportProgress(); sheet && sheet->isVisible())
                sheet->btnExportCancel()->click();
            break;
        case Step::Wait: spinFor(std::chrono::milliseconds(a.value)); break;
        case Step::RecorderRestart: rig_.sim.restart(); break;
        case Step::StreamCut: rig_.sim.control("/sim/playback/stream-faults", {{"end_after", a.value}}); break;
        case Step::StreamStall: rig_.sim.control("/sim/playback/stream-faults", {{"stall_after", a.value}}); break;
        case Step::RefusedOpen: rig_.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -2}}); break;
        }
        // The user reads and closes what an export says.
        for (const char *name : {"exportFailureAlert", "exportEmptyAlert"})
            for (QMessageBox *alert : rig_.w->window()->findChildren<QMessageBox *>(QString::fromLatin1(name))) {
                alert->setObjectName(QStringLiteral("read"));
                alert->button(QMessageBox::Ok)->click();
            }
    }

    // After a step: once the window is quiet, whether it shows what the
    // recorder does; what differs when not.
    std::optional<std::string> check(bool liveMode = false)
    {
        if (std::optional<std::string> failure = std::exchange(liveModeFailure_, std::nullopt))
            return "in live mode: " + *failure;
        QElapsedTimer clock;
        clock.start();
        std::optional<std::string> differs;
        while (clock.elapsed() < 3000) {
            spinFor(100ms);
            if (const std::optional<std::string> waiting = waitingFor()) {
                differs = "not quiet after 3 s: waiting for " + *waiting;
                continue;
            }
            differs = compare(liveMode);
            if (!differs)
                return std::nullopt;
        }
        return differs;
    }

private:
    static void press(wp::ui::SceneModel &scene, const char *name)
    {
        if (const std::optional<wp::ui::Point> at = PlaybackRig::pointOn(scene, QString::fromLatin1(name))) {
            scene.mouseDown(*at);
            scene.mouseUp(*at);
        }
    }

    // Live mode and back through the toolbar's buttons.
    void switchMode()
    {
        rig_.w->customBtnClickedInside(rig_.w->toolbarButton(wp::ui::kMonitorTag));
        // Live mode holds no playback session of the panel's, nor thumbnails.
        liveModeFailure_ = check(true);
        rig_.w->customBtnClickedInside(rig_.w->toolbarButton(wp::ui::kPlaybackTag));
    }

    // The channel the tile's title names; the first when it names none.
    qint64 namedChannel() const
    {
        for (qint64 channel = 0; channel < rig_.login.server->channelCount(); ++channel)
            if (rig_.login.server->channelAt(channel)->mChannelName() == rig_.title())
                return channel;
        return 0;
    }

    void dragShuttle(int offset)
    {
        KLTimeSliderLayer &timeline = rig_.w.timeline();
        if (const wp::ui::SceneNode *bar = timeline.childNodeWithName(QStringLiteral("SHUTTLEBAR"));
            bar && PlaybackRig::pointOn(timeline, QStringLiteral("SHUTTLE")))
            rig_.dragShuttleTo(bar->position().x + offset * timeline.scaleRate() / 0.45);
    }

    // While a session is open at the recorder, a drag of the shuttle to the
    // other side of its centre, whose turn the recorder refuses while the
    // drag goes on; the drag then goes on to `offset` units off the centre.
    void refusedTurnByDrag(int offset)
    {
        KLTimeSliderLayer &timeline = rig_.w.timeline();
        const PlaybackSession *session = rig_.w->playbackPanel().session();
        const wp::ui::SceneNode *bar = timeline.childNodeWithName(QStringLiteral("SHUTTLEBAR"));
        const std::optional<wp::ui::Point> from = PlaybackRig::pointOn(timeline, QStringLiteral("SHUTTLE"));
        if (!session || !bar || !from ||
            (session->state() != PlaybackSession::State::Paused && session->state() != PlaybackSession::State::Playing))
            return;
        const int turnTo = -session->motion().direction;
        playedBeforeRefusal_ = rig_.speedLabel();
        rig_.sim.control("/sim/playback/faults", {{"cmd", turnTo == 1 ? "ff" : "rew"}, {"code", -8}});
        const double unit = timeline.scaleRate() / 0.45;
        timeline.mouseDown(*from);
        timeline.mouseDragged({bar->position().x + turnTo * 10 * unit, from->y});
        spinUntil([&] {
            const PlaybackSession *now = rig_.w->playbackPanel().session();
            return !now || now->state() == PlaybackSession::State::Failed;
        }, 3s);
        const double to = bar->position().x + turnTo * offset * unit;
        timeline.mouseDragged({(bar->position().x + turnTo * 10 * unit + to) / 2, from->y});
        timeline.mouseDragged({to, from->y});
        timeline.mouseUp({to, from->y});
        // A turn not asked for after all leaves nothing armed for later.
        rig_.sim.controlDelete("/sim/playback/faults");
    }

    // A session open or on its way fails: the recorder refuses the open of
    // the day before. Nothing changes while none is open.
    void failTheSession()
    {
        const PlaybackSession *session = rig_.w->playbackPanel().session();
        if (!session || session->state() == PlaybackSession::State::Failed ||
            session->state() == PlaybackSession::State::Closed)
            return;
        rig_.sim.control("/sim/playback/faults", {{"cmd", "open"}, {"code", -2}});
        press(rig_.w.timePanel(), "DATEBEFORE");
        spinUntil([&] {
            const PlaybackSession *now = rig_.w->playbackPanel().session();
            return !now || now->state() == PlaybackSession::State::Failed;
        }, 3s);
    }

    // Paused at a time with every recording but no alarm recording, once the
    // session stands there, the alarm filter's session is sent there too.
    void filterInGap(int second)
    {
        PlaybackPanelController &panel = rig_.w->playbackPanel();
        KLTimeSliderLayer &timeline = rig_.w.timeline();
        panel.menuRecordingtType()->actions().value(0)->trigger();
        if (timeline.isPlaying())
            press(timeline, "PLAYBACK_SHUTTLEBTN");
        if (PlaybackRig::pointOn(timeline, QStringLiteral("SEEKBAR")))
            rig_.dragSeekBarTo(second);
        spinUntil([&] { return !panel.session() || panel.session()->isSettled(); }, 3s);
        panel.menuRecordingtType()->actions().value(1)->trigger();
    }

    // The calendar button's panel, its pickers set to the range, and OK.
    void chooseRange(const QDateTime &begin, const QDateTime &end)
    {
        press(rig_.w.timePanel(), "CALENDAR");
        KLPlaybackTimeDetailSettingPanel *range = rig_.w->playbackPanel().panelPlaybackTimeSetting();
        if (!range->isVisible())
            return;
        range->datepickerStartDate()->setDate(begin.date());
        range->datepickerStartTime()->setTime(begin.time());
        range->datepickerEndDate()->setDate(end.date());
        range->datepickerEndTime()->setTime(end.time());
        range->btnOKClicked();
        // Without a channel to play the panel stays open: the user gives up.
        if (range->isVisible())
            range->btnCancelClicked();
    }

    // Export mode from its menu, the export range narrowed to five minutes,
    // the export button, the file, and play mode again.
    void startExport()
    {
        PlaybackPanelController &panel = rig_.w->playbackPanel();
        KLTimeSliderLayer &timeline = rig_.w.timeline();
        if (timeline.isExporting())
            return;
        panel.funcExport()->trigger();
        const wp::ui::SceneNode *begin = timeline.childNodeWithName(QStringLiteral("EXPORT_TIMEBEGIN"));
        const std::optional<wp::ui::Point> end = PlaybackRig::pointOn(timeline, QStringLiteral("EXPORT_TIMEEND"));
        if (begin && end) {
            const double to = begin->position().x + (timeline.timeSegMaxX() - timeline.timeSegMinX()) * 300.0 / 86400;
            timeline.mouseDown(*end);
            timeline.mouseDragged({to, end->y});
            timeline.mouseUp({to, end->y});
        }
        press(timeline, "BTN_EXPORT");
        rig_.w.savePanel->answer(rig_.w.dir.filePath(QStringLiteral("export-%1.mp4").arg(++exports_)));
        panel.funcExport()->trigger();
    }

    // What the window still waits for; nothing once it is quiet.
    std::optional<std::string> waitingFor() const
    {
        const PlaybackSession *session = rig_.w->playbackPanel().session();
        if (session && !session->isSettled())
            return "the session (state " + std::to_string(int(session->state())) + ") to settle";
        // The thumbnails' session among them, once stopped.
        if (KLPlaybackSessionCloser::pendingCount() > 0)
            return "sessions let go of to close";
        // A play pressed before them starts once they are in.
        if (SimLogin::service().pendingRecordingListCount() > 0)
            return "the recording lists";
        // An export that opens or closes its session is on its way.
        const PlaybackExportController &exports = rig_.w->playbackPanel().exportController();
        const KLExportMediaManager *manager = exports.exportManager();
        if (exports.isExporting() && manager && !manager->holdsSession())
            return "the export's session";
        return std::nullopt;
    }

    std::optional<std::string> compare(bool liveMode) const
    {
        std::ostringstream out;
        const PlaybackPanelController &panel = rig_.w->playbackPanel();
        const PlaybackSession *session = panel.session();
        const nlohmann::json atRecorder = rig_.openNow();

        // Which sessions the window shows: its own while open, the export's, the thumbnails'.
        std::vector<std::string> shown;
        const bool open = session && !liveMode &&
                          (session->state() == PlaybackSession::State::Paused ||
                           session->state() == PlaybackSession::State::Playing);
        if (open)
            shown.push_back(session->sessionID().toStdString());
        const PlaybackExportController &exports = panel.exportController();
        if (exports.isExporting() && exports.exportManager() && exports.exportManager()->holdsSession())
            shown.push_back(exports.exportManager()->sessionID().toStdString());
        if (const QString grabber = thumbnails_.service->grabberSessionID(); !grabber.isEmpty())
            shown.push_back(grabber.toStdString());
        std::vector<std::string> held;
        for (const auto &s : atRecorder)
            held.push_back(s.at("session").get<std::string>());
        std::sort(shown.begin(), shown.end());
        std::sort(held.begin(), held.end());
        if (shown != held) {
            out << "the recorder holds " << atRecorder.dump() << " but the window shows " << shown.size()
                << " session(s)";
            return out.str();
        }
        const bool playing = session && session->state() == PlaybackSession::State::Playing;
        if (rig_.w.timeline().isPlaying() != playing) {
            out << "the button shows " << (rig_.w.timeline().isPlaying() ? "pause" : "play") << " but the session is "
                << (session ? int(session->state()) : -1);
            return out.str();
        }
        // The shuttle shows what Play asks for, open or not.
        const QString asked = QString::asprintf("%.1fx", wp::ui::PlaybackShuttle::shownSpeed(panel.wantedMotion()));
        if (rig_.speedLabel() != asked)
            return "the label shows " + rig_.speedLabel().toStdString() + ", Play asks for " + asked.toStdString();
        // A turn refused: what played, not what the drag asked for before or after the refusal.
        if (playedBeforeRefusal_ && session && session->state() == PlaybackSession::State::Failed &&
            session->failureCode() == PlaybackSession::kNothingThere && rig_.speedLabel() != *playedBeforeRefusal_)
            return "after the refused turn the label shows " + rig_.speedLabel().toStdString() + ", " +
                   playedBeforeRefusal_->toStdString() + " played";
        // The time shown is where the session stands.
        const QDateTime shownTime(PlaybackDay::fromLabel(rig_.w.dateLabel()),
                                  QTime::fromString(rig_.w.timeLabel(), QStringLiteral("HH:mm:ss")));
        if (session && session->position().isValid() &&
            (!shownTime.isValid() || std::abs(shownTime.secsTo(session->position().toLocalTime())) > 2))
            return "the panel shows " + rig_.w.dateLabel().toStdString() + " " + rig_.w.timeLabel().toStdString() +
                   ", the session stands at " + session->position().toLocalTime().toString(Qt::ISODate).toStdString();
        if (std::optional<std::string> named = comparedNames(liveMode))
            return named;
        if (!open)
            return std::nullopt;
        nlohmann::json mine;
        for (const auto &s : atRecorder)
            if (s.at("session") == session->sessionID().toStdString())
                mine = s;
        const qint64 channel = panel.currentPlaybackChannel() ? panel.currentPlaybackChannel()->mSortOrder() : -1;
        if (mine.at("channel") != channel)
            return "the window shows channel " + std::to_string(channel) + ", the recorder plays " + mine.dump();
        if (mine.at("playing") != playing)
            return std::string("the window shows ") + (playing ? "playing" : "paused") + ", the recorder " + mine.dump();
        const QString label = QString::asprintf(
            "%.1fx", wp::ui::PlaybackShuttle::shownSpeed(mine.at("speed").get<int>(), mine.at("direction").get<int>()));
        if (rig_.speedLabel() != label)
            return "the label shows " + rig_.speedLabel().toStdString() + ", the recorder plays " + mine.dump();
        const QDateTime position = QDateTime::fromString(QString::fromStdString(mine.at("position").get<std::string>()),
                                                         QStringLiteral("yyyyMMddHHmmss"));
        if (!shownTime.isValid() || std::abs(shownTime.secsTo(position)) > 2)
            return "the panel shows " + rig_.w.dateLabel().toStdString() + " " + rig_.w.timeLabel().toStdString() +
                   ", the recorder stands at " + mine.dump();
        return std::nullopt;
    }

    // What names a channel names the one the panel holds, or none; back from
    // live mode, the double-click opened the day of the channel named.
    std::optional<std::string> comparedNames(bool liveMode) const
    {
        const PlaybackPanelController &panel = rig_.w->playbackPanel();
        const std::shared_ptr<KLNVRChannel> held = panel.currentPlaybackChannel();
        const QString name = held ? held->mChannelName() : QString();
        if (openedAfterLiveMode_) {
            if (!held || held->mSortOrder() != *openedAfterLiveMode_)
                return "back from live mode a double-click on channel " + std::to_string(*openedAfterLiveMode_) +
                       " left the panel holding " + (held ? name.toStdString() : std::string("none"));
            if (rig_.w.dateLabel() != PlaybackDay::label(QDate::currentDate()))
                return "back from live mode a double-click opened " + rig_.w.dateLabel().toStdString() +
                       ", not today";
        }
        if (rig_.title() != name)
            return "the title says \"" + rig_.title().toStdString() + "\", the panel holds \"" +
                   name.toStdString() + "\"";
        // The tree is listed for live mode there, where it is hidden.
        if (!liveMode && rig_.selectedRows() != (held ? QStringList{name} : QStringList()))
            return "the tree selects \"" + rig_.selectedRows().join(QStringLiteral(", ")).toStdString() +
                   "\", the panel holds \"" + name.toStdString() + "\"";
        // Every bar is a recording of the channel held, of the day shown.
        const QString folder = held ? QStringLiteral("/channel%1/").arg(held->mSortOrder() + 1) : QString();
        const QString day = PlaybackDay::fromLabel(rig_.w.dateLabel()).toString(Qt::ISODate);
        const KLTimeSliderLayer &timeline = rig_.w.timeline();
        for (const QStringList *entries : {&timeline.arrayTimeFileName(), &timeline.arrayTimeAlarmFileName()})
            for (const QString &entry : *entries)
                if (!held || !entry.contains(folder) || !entry.section(QLatin1Char('/'), -1).startsWith(day))
                    return "the timeline draws " + entry.toStdString() + ", the panel holds \"" +
                           name.toStdString() + "\" and shows " + day.toStdString();
        return std::nullopt;
    }

    const QuickPlaybackTimings timings_;
    const ThumbnailMaking thumbnails_{0.2};
    PlaybackRig rig_{"UTC", "admin", "admin-pass", propertyScenario()};
    std::optional<std::string> liveModeFailure_;
    // The label before a drag whose turn the recorder refuses.
    std::optional<QString> playedBeforeRefusal_;
    // The channel double-clicked back from live mode.
    std::optional<qint64> openedAfterLiveMode_;
    int exports_ = 0;
};

struct Failure {
    std::size_t step;
    std::string what;
};

std::optional<Failure> runSequence(const std::vector<Action> &actions)
{
    PropertyRun run;
    if (!run.ready())
        return Failure{0, "the login failed"};
    run.start();
    if (auto differs = run.check())
        return Failure{0, "at the start: " + *differs};
    const bool verbose = environmentNumber("WP_PLAYBACK_PROPERTY_VERBOSE", 0) != 0;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        run.perform(actions[i]);
        if (auto differs = run.check())
            return Failure{i, *differs};
        if (verbose)
            std::printf("step %zu: %s -> %s\n", i + 1, describe(actions[i]).c_str(), run.summary().c_str());
    }
    return std::nullopt;
}

// Removes ever smaller chunks of a failing sequence while it still fails.
std::vector<Action> shrink(std::vector<Action> failing, std::chrono::seconds budget)
{
    QElapsedTimer clock;
    clock.start();
    for (std::size_t chunk = std::max<std::size_t>(1, failing.size() / 2); chunk >= 1; chunk /= 2) {
        for (std::size_t from = 0; from < failing.size();) {
            if (clock.elapsed() > std::chrono::milliseconds(budget).count())
                return failing;
            std::vector<Action> fewer(failing.begin(), failing.begin() + std::ptrdiff_t(from));
            fewer.insert(fewer.end(), failing.begin() + std::ptrdiff_t(std::min(failing.size(), from + chunk)),
                         failing.end());
            if (const auto failure = runSequence(fewer)) {
                fewer.resize(failure->step + 1);
                failing = fewer;
            } else {
                from += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return failing;
}

std::string listed(const std::vector<Action> &actions)
{
    std::string text;
    for (std::size_t i = 0; i < actions.size(); ++i)
        text += "  " + std::to_string(i + 1) + ". " + describe(actions[i]) + "\n";
    return text;
}

TEST(PlaybackProperty, TheWindowShowsWhatTheRecordersSessionsDo)
{
    const auto seed = std::uint64_t(environmentNumber("WP_PLAYBACK_PROPERTY_SEED", 20261214));
    const int count = int(environmentNumber("WP_PLAYBACK_PROPERTY_ACTIONS", 60));
    const auto shrinkBudget = std::chrono::seconds(environmentNumber("WP_PLAYBACK_PROPERTY_SHRINK_SECONDS", 300));
    const std::vector<Action> actions = generate(seed, count);
    const std::optional<Failure> failure = runSequence(actions);
    if (!failure)
        return;
    std::vector<Action> failing(actions.begin(), actions.begin() + std::ptrdiff_t(failure->step + 1));
    const std::vector<Action> shortest = shrink(failing, shrinkBudget);
    const std::optional<Failure> again = runSequence(shortest);
    ADD_FAILURE() << "seed " << seed << ", " << count << " steps: after step " << failure->step + 1 << " ("
                  << describe(actions[failure->step]) << ") " << failure->what << "\nshortest sequence found ("
                  << shortest.size() << " steps" << (again ? ", fails with: " + again->what : ", did not fail again")
                  << "):\n"
                  << listed(shortest);
}

} // namespace
