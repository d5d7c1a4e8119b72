#pragma once

// A logged-in main window over the simulated recorder in playback mode, and
// what the recorder says of its playback sessions: what the playback suites
// against the simulator share.
#include "EventLoop.h"
#include "MainWindowSimSupport.h"
#include "ScopedTimeZone.h"
#include "UiPlaybackTestSupport.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "media/playback/PlaybackSession.h"
#include "ui/common/ServiceBridge.h"
#include "ui/playback/PlaybackDay.h"
#include "ui/scene/LabelNode.h"
#include "ui/scene/SpriteNode.h"
#include "ui/tree/ChannelTreeModel.h"
#include "ui/tree/ChannelTreesController.h"

#include <QImage>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace wp::test {

using namespace std::chrono_literals;
using wp::ui::PlaybackDay;

// Two H.264 cameras; the first recorded all through yesterday and today
// (UTC days), ten alarm minutes yesterday at noon, and around both
// daylight-saving changes of 2014. Besides admin, the user viewer /
// viewer-pass sees both cameras live and may play back the first only.
inline std::string playbackScenario()
{
    auto scenario = nlohmann::json::parse(gridScenario(2, 320, 180, 5));
    scenario["users"].push_back({{"name", "viewer"},
                                 {"password", "viewer-pass"},
                                 {"rights",
                                  {{"monitor", "all"},
                                   {"playback", nlohmann::json::array({0})},
                                   {"ptz", nlohmann::json::array()},
                                   {"audio", nlohmann::json::array()}}}});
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

inline QString utcIso(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// A logged-in main window over the simulator, the process (and the
// simulator) in `zone`.
class PlaybackRig {
public:
    explicit PlaybackRig(const char *zone = "UTC", const char *user = "admin", const char *password = "admin-pass",
                         const std::string &scenario = playbackScenario())
        : zone_(zone), sim(scenario), login(sim, QString::fromLatin1(user), QString::fromLatin1(password))
    {
        // After the panel's own: once counted, the panel has done what the word sets off.
        QObject::connect(w->serviceBridge().get(), &wp::ui::ServiceBridge::recordingListsFinished, &listsWatch_,
                         [this] {
                             if (SimLogin::service().pendingRecordingListCount() == 0)
                                 ++listsHeard_;
                         });
    }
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
    // A double-click on the channel's row of the playback tree as the system
    // delivers it (a click, then the second press as a double-click): the
    // first press selects the row.
    void doubleClickRow(qint64 channel)
    {
        KLSourceListView *tree = w->views().playbackSourceList;
        const QModelIndex row = w->channelTrees().playbackTreeModel()->channelIndex(channel);
        ASSERT_TRUE(row.isValid()) << "the playback tree does not list channel " << channel;
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
        rememberPlaceholder();
    }
    // What names a channel: the playback tile's title and the names of the
    // playback tree's selected rows.
    QString title() const { return w.playbackTile().cameraNameText(); }
    QStringList selectedRows() const
    {
        QStringList names;
        for (const QModelIndex &row : w->views().playbackSourceList->selectionModel()->selectedRows())
            names << row.data().toString();
        return names;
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
    // For an open session, until the window's session knows it too.
    bool waitForSession(const PlaybackDay::Window &range, const char *atRecorder = "open") const
    {
        return spinUntil([&] { return !session(range, atRecorder).is_null(); }, 30s) &&
               (std::string_view(atRecorder) != "open" ||
                spinUntil([&] { return state() == State::Paused || state() == State::Playing; }, 30s));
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
    // Waits until every recording list asked for so far is in (or has
    // failed) and the window has been handed each. A step asks for its lists
    // before it returns, and a list of hour folders asks for the folders'
    // before it ends, so none is asked for once none waits or runs; the
    // service hands a list on before its query ends.
    bool waitForLists() const
    {
        return spinUntil([] { return SimLogin::service().pendingRecordingListCount() == 0; }, 30s) &&
               spinUntilQueuedWorkRan();
    }
    // Lets the recording lists a hold fault keeps at the recorder go on, and
    // those they ask for be answered, until none is on its way. A request
    // that took the hold just before the fault went is held only after the
    // release: it is let go of as it shows.
    bool releaseHeldLists() const
    {
        sim.clearFaults();
        return spinUntilAsking([&] {
            if (sim.controlGet("/sim/faults/held").at("held") != 0)
                sim.control("/sim/faults/release");
            return SimLogin::service().pendingRecordingListCount() == 0;
        }, 30s, 100ms);
    }
    // How often the window has been told that every list asked for is in,
    // counting only words that found none on its way: one that came while
    // lists were held is about lists before them.
    int listsHeard() const { return listsHeard_; }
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

    // --- What the window's session does ---

    using State = wp::media::PlaybackSession::State;
    State state() const
    {
        const wp::media::PlaybackSession *session = w->playbackPanel().session();
        return session ? session->state() : State::Closed;
    }
    bool playing() const { return state() == State::Playing; }

    // --- What the recorder holds now ---

    // The sessions open at the recorder, each as it is now (no command log).
    nlohmann::json openNow() const { return sim.controlGet("/sim/playback/sessions").at("sessions"); }
    // The one open session of that channel that plays the range; null when none.
    nlohmann::json openOver(const PlaybackDay::Window &range) const
    {
        for (const auto &s : openNow())
            if (s.at("from") == utcIso(range.start).toStdString() && s.at("to") == utcIso(range.end).toStdString())
                return s;
        return nullptr;
    }
    bool waitForRecorder(const std::function<bool()> &done, std::chrono::milliseconds limit = 30s) const
    {
        return spinUntilAsking(done, limit, 100ms);
    }

    // --- The panel's own widgets, as the user works them ---

    // Presses and lets go of the timeline's node of that name where it can be hit.
    void pressOnTimeline(const char *name) { pressAndRelease(w.timeline(), name); }
    static void pressAndRelease(wp::ui::SceneModel &scene, const char *name)
    {
        const std::optional<wp::ui::Point> at = pointOn(scene, QString::fromLatin1(name));
        ASSERT_TRUE(at) << name;
        scene.mouseDown(*at);
        scene.mouseUp(*at);
    }
    // A point of the scene where the node of that name is the one hit.
    static std::optional<wp::ui::Point> pointOn(wp::ui::SceneModel &scene, const QString &name)
    {
        const wp::ui::SceneNode *node = findNode(scene, name);
        if (!node)
            return std::nullopt;
        const wp::ui::Rect own = node->contentRect();
        const wp::ui::Point corner = node->convertToScene({own.x, own.y});
        const wp::ui::Point far = node->convertToScene({own.x + own.width, own.y + own.height});
        for (double y = std::min(corner.y, far.y) + 0.5; y < std::max(corner.y, far.y); y += 1)
            for (double x = std::min(corner.x, far.x) + 0.5; x < std::max(corner.x, far.x); x += 1)
                if (scene.nodeAtPoint({x, y}) == node)
                    return wp::ui::Point{x, y};
        return std::nullopt;
    }
    static const wp::ui::SceneNode *findNode(const wp::ui::SceneNode &parent, const QString &name)
    {
        for (const auto &child : parent.children()) {
            if (child->name() == name)
                return child.get();
            if (const wp::ui::SceneNode *found = findNode(*child, name))
                return found;
        }
        return nullptr;
    }
    void pressPlay() { pressOnTimeline("PLAYBACK_SHUTTLEBTN"); }
    QString speedLabel() const
    {
        const auto *label = dynamic_cast<const wp::ui::LabelNode *>(findNode(w.timeline(), QStringLiteral("SHUTTLE_SPEED_LABEL")));
        return label ? label->text() : QString();
    }
    // Drags the shuttle's pointer to x of the timeline scene and lets go.
    void dragShuttleTo(double x)
    {
        KLTimeSliderLayer &timeline = w.timeline();
        const std::optional<wp::ui::Point> from = pointOn(timeline, QStringLiteral("SHUTTLE"));
        ASSERT_TRUE(from);
        timeline.mouseDown(*from);
        const double step = x > from->x ? 1 : -1;
        for (double at = from->x; step > 0 ? at < x : at > x; at += step)
            timeline.mouseDragged({at, from->y});
        timeline.mouseDragged({x, from->y});
        timeline.mouseUp({x, from->y});
    }

private:
    ScopedTimeZone zone_;
    QuickTimings quick_;

public:
    NvrSim sim;
    SimLogin login;
    PlaybackWindow w{login.server};

private:
    QObject listsWatch_;
    int listsHeard_ = 0;
};


} // namespace wp::test
