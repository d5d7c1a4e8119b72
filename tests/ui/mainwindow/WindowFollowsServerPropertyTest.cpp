// The live window follows the server: a seeded random sequence of server
// changes (live rights withdrawn and given, heldSlots emptied and restored, names
// changed, audio and PTZ capability switched, manual recording offered or
// withdrawn, started or stopped, bursts of events, some of them sent again
// under an earlier sequence number with a changed message, some without their
// notice, which a later notice makes up for, and bad replies to the next
// event-log queries before or among them: an error status, bytes that are no
// text, plain text, a document cut off, an empty body, a dropped connection)
// and of the user's own steps (the full-screen state entered and left, a
// layout button, a page chosen in the page selector, the two "Display ..."
// settings switched on the settings sheet, a tile's manual-recording button
// pressed, now and then with the recorder told to ignore the command) is sent
// while the service is busy (the login, a slow PTZ or status reply, changes
// 0.1-3 s apart); once the last is sent and the server answers well, every
// tile's title, status text, status icons (on the screen too), place on the
// page shown, stream at the server and manual-recording button, every row of
// both channel trees, the layout buttons, the page selector, the notify button
// and the event log (open from the window's making on, and opened again at the
// end) agree with what the server holds within 15 s. The window logs in
// with unauthorized channels hidden, so the live rights decide which tiles
// are paged, and the pages grow as the rights arrive.
//
// WP_FOLLOW_SEED and WP_FOLLOW_CHANGES choose the sequence (a fixed seed and
// a short one by default); a failure names the seed that makes it.
#include "EventLoop.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/mainwindow/ChannelChangesController.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/tree/ChannelTreeModel.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/mainwindow/MainWindowSheets.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

using namespace std::chrono_literals;
using namespace wp::test;

namespace {

constexpr int kChannels = 8;
constexpr qint64 kLayouts[] = {1, 4, 6, 8, 9, 10, 12, 16};
// Where the client reads the event log of a server of version 5 or later,
// as the scenario's is.
constexpr const char *kEventLogPath = "/cgi-bin/watchpost/apis/orvo_nvrlog_xml.cgi";
constexpr const char *kManualRecordingPath = "/cgi-bin/mrec.cgi";

// The replies an event-log query may get instead of the log (where the two
// cut ones end is drawn for each fault).
struct BadReply {
    const char *what;
    nlohmann::json fault;
};
const BadReply kBadLogReplies[] = {
    {"an error status with the log as its body", {{"status", 500}}},
    {"bytes that are no text", {{"body", "garbage"}}},
    {"plain text", {{"body", "text"}, {"text", "Service Unavailable\n"}}},
    {"the document cut off after its root opened", {{"drop_after_bytes", 0}, {"close_delimited", true}}},
    {"an empty body", {{"body", "empty"}}},
    {"the connection dropped in the middle", {{"drop_after_bytes", 0}}},
};

quint64 environmentNumber(const char *name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// What the server holds for one slot, as the test set it.
struct Slot {
    std::string name;
    bool camera = true;
    bool audio = false;
    bool ptz = false;
    bool live = true; // the user's live right
    // The recorder's manual-recording status, which it forgets with the camera.
    bool manualOffered = false;
    bool manualOn = false; // recording by hand
};

nlohmann::json cameraOf(int channel, const Slot &slot)
{
    nlohmann::json camera = {{"brand", "SimCam"},
                              {"model", "SC-200"},
                              {"umsid", "0001A2B3C4D5E" + std::to_string(800 + channel)},
                              {"ip", "127.0.0.1"},
                              {"port", 80},
                              {"user", "cam"},
                              {"password", "cam-pass"},
                              {"ptz", slot.ptz},
                              {"audio", nullptr},
                              {"streams", {{{"id", 0}, {"codec", "k264"}, {"width", 160}, {"height", 90}, {"fps", 5}}}}};
    if (slot.audio)
        camera["audio"] = {{"codec", "G711"}, {"sample_rate", 8000}, {"channels", 1}};
    return camera;
}

std::string scenarioOf(const std::vector<Slot> &heldSlots)
{
    nlohmann::json channels = nlohmann::json::array();
    for (int i = 0; i < kChannels; ++i)
        channels.push_back({{"name", heldSlots[i].name},
                            {"camera", cameraOf(i, heldSlots[i])},
                            {"status", {{"manual_recording_enabled", heldSlots[i].manualOffered},
                                        {"manual_recording", heldSlots[i].manualOn}}}});
    const nlohmann::json all = "all";
    return nlohmann::json{{"server", {{"name", "Follow NVR"}, {"model", "SIM-8"}, {"version", "5.2.0"},
                                      {"build", "20261201"}}},
                          {"auth", "basic"},
                          {"notify_keepalive_s", 5},
                          {"users", {{{"name", "admin"}, {"password", "admin-pass"},
                                      {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all},
                                                  {"audio", all}}}}}},
                          {"channels", channels}}
        .dump();
}

nlohmann::json liveRights(const std::vector<Slot> &heldSlots)
{
    nlohmann::json channels = nlohmann::json::array();
    for (int i = 0; i < kChannels; ++i)
        if (heldSlots[i].live)
            channels.push_back(i);
    return channels;
}

// The two "Display ..." settings as the user left them on the settings sheet.
struct ShowSettings {
    bool unPermitted = false; // "show_channel_without_permission"
    bool unSet = true;        // "show_channel_not_set"

    bool filterOn() const { return !(unPermitted && unSet); }
    bool lists(const Slot &slot) const { return (unSet || slot.camera) && (unPermitted || slot.live); }
};

// The channels the grid pages, in their order (no tile is moved here).
std::vector<int> pagedChannels(const std::vector<Slot> &heldSlots, const ShowSettings &show)
{
    std::vector<int> paged;
    for (int i = 0; i < kChannels; ++i)
        if (!show.filterOn() || show.lists(heldSlots[i]))
            paged.push_back(i);
    return paged;
}

QString expectedName(int channel, const Slot &slot)
{
    return slot.name.empty() ? QStringLiteral("Camera %1").arg(channel + 1) : QString::fromStdString(slot.name);
}

// The event log as the server holds it: the latest message under each
// sequence number.
using HeldEvents = std::map<long long, std::string>;

// The PTZ status icon a tile shows: every camera answers command 16, so a PTZ
// camera moves continuously.
QString expectedPtzIcon(const Slot &slot)
{
    return slot.camera && slot.ptz ? QStringLiteral("ConstPTZ.png") : QString();
}

QString shownPtzIcon(const KLVideoViewController &tile)
{
    const QStringList icons = tile.cameraStatusView()->currentIconNames();
    for (const QString &icon : {QStringLiteral("ConstPTZ.png"), QStringLiteral("INPTZ.png")})
        if (icons.contains(icon))
            return icon;
    return {};
}

// The tile's manual-recording button: there while the recorder offers manual
// recording on a camera, on while it records by hand (the digit 3).
QString expectedManualRecordingButton(const Slot &slot)
{
    if (!slot.camera || !slot.manualOffered)
        return QStringLiteral("none");
    return slot.manualOn ? QStringLiteral("on") : QStringLiteral("off");
}

QString shownManualRecordingButton(const KLVideoViewController &tile)
{
    const std::vector<qint64> shown = tile.toolbar()->tags();
    if (std::find(shown.begin(), shown.end(), wp::ui::tiletoolbar::ManualRecord) == shown.end())
        return QStringLiteral("none");
    return tile.toolbar()->existingButton(wp::ui::tiletoolbar::ManualRecord)->buttonState() == 3
               ? QStringLiteral("on")
               : QStringLiteral("off");
}

// A press of the tile's manual-recording button as the user makes it: the
// pointer enters the tile, its toolbar comes in, and the button is clicked.
void pressManualRecordingButton(KLVideoViewController &tile)
{
    tile.mouseEntered();
    tile.toolbar()->finishAnimation();
    const KLCustomizedButton *button = tile.toolbar()->existingButton(wp::ui::tiletoolbar::ManualRecord);
    QWidget *window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
}

// The queries of the requests the server logged for that path, oldest first.
std::vector<std::string> queriesTo(const NvrSim &sim, const std::string &path)
{
    std::vector<std::string> queries;
    for (const auto &request : sim.requests())
        if (request.at("path") == path)
            queries.push_back(request.at("query").get<std::string>());
    return queries;
}

QString expectedIcon(const Slot &slot, bool playbackTree)
{
    if (!slot.camera)
        return QStringLiteral("CamNotSet.png");
    if (!playbackTree && !slot.live)
        return QStringLiteral("CamNoPermission.png");
    return slot.ptz ? QStringLiteral("PtzCam.png") : QStringLiteral("Cam.png");
}

// Every way the window differs from the server, one line each; empty when
// they agree.
std::vector<std::string> differences(const KLMainWindowController &window, const StreamCounts &streams,
                                     const std::vector<Slot> &heldSlots, const HeldEvents &heldEvents,
                                     bool fullScreen, qint64 layout, const ShowSettings &show)
{
    std::vector<std::string> found;
    const auto differ = [&](int channel, const char *what, const QString &shown, const QString &held) {
        if (shown != held)
            found.push_back("channel " + std::to_string(channel) + " " + what + ": shows \"" + shown.toStdString() +
                            "\", the server holds \"" + held.toStdString() + "\"");
    };
    const auto differAll = [&](const char *what, const std::string &shown, const std::string &held) {
        if (shown != held)
            found.push_back(std::string(what) + ": shows " + shown + ", the server holds " + held);
    };

    // The pages: the selector lists as many as the paged channels fill in the
    // layout chosen, and shows the page whose tiles the grid shows.
    const std::vector<int> paged = pagedChannels(heldSlots, show);
    const auto pages = qint64((paged.size() + std::size_t(layout) - 1) / std::size_t(layout));
    const wp::ui::MainWindowModel &model = window.model();
    const qint64 page = model.currentSelectedPage();
    differAll("layout", std::to_string(model.currentLayoutNumber()), std::to_string(layout));
    for (const qint64 tag : kLayouts)
        differAll(("layout button " + std::to_string(tag) + " lit").c_str(),
                  window.toolbarButton(tag)->buttonState() == 3 ? "yes" : "no", tag == layout ? "yes" : "no");
    const QComboBox *selector = window.views().pageSelectCombo;
    QStringList listed, held;
    for (int item = 0; item < selector->count(); ++item)
        listed << selector->itemText(item);
    for (qint64 item = 0; item < pages; ++item)
        held << QString::number(item + 1);
    differAll("page selector", listed.join(QLatin1Char(' ')).toStdString(), held.join(QLatin1Char(' ')).toStdString());
    differAll("model's pages", std::to_string(model.numberOfPages()), std::to_string(pages));
    differAll("page shown in the selector", std::to_string(selector->currentIndex()),
              std::to_string(page < pages ? page : -1));
    std::vector<bool> onPage(kChannels, false);
    for (std::size_t at = std::size_t(page * layout); at < paged.size() && at < std::size_t((page + 1) * layout); ++at)
        onPage[std::size_t(paged[at])] = true;

    const auto counts = streams.all();
    for (int i = 0; i < kChannels; ++i) {
        const Slot &slot = heldSlots[i];
        const KLVideoViewController *tile = window.tileOfChannel(i);
        differ(i, "tile title", tile->cameraNameText(), expectedName(i, slot));
        const QString status = !slot.camera ? QStringLiteral("No Settings")
                               : !slot.live ? QStringLiteral("No Permission")
                                            : QString();
        // A tile off the page shown streams nothing: it says why when the
        // server gives a reason, else what became of its last stream.
        if (onPage[std::size_t(i)] || !status.isEmpty())
            differ(i, "tile status", tile->statusText(), status);
        differ(i, "tile on the page shown", tile->view()->isHidden() ? QStringLiteral("no") : QStringLiteral("yes"),
               onPage[std::size_t(i)] ? QStringLiteral("yes") : QStringLiteral("no"));
        const bool streaming = onPage[std::size_t(i)] && slot.camera && slot.live;
        const auto count = [&](const char *which) { return counts.at(which).value(std::to_string(i), 0); };
        differ(i, "streams open", QString::number(count("open")), QString::number(streaming ? 1 : 0));
        differ(i, "streams with audio", QString::number(count("with_audio")),
               QString::number(streaming && slot.audio ? 1 : 0));
        differ(i, "PTZ status icon", shownPtzIcon(*tile), expectedPtzIcon(slot));
        if (onPage[std::size_t(i)])
            differ(i, "manual-recording button", shownManualRecordingButton(*tile),
                   expectedManualRecordingButton(slot));
        if (!tile->view()->isHidden() && !screenShowsItAsItIsNow(tile->cameraStatusView()))
            found.push_back("channel " + std::to_string(i) + " status icons: the screen shows an earlier state");
    }
    // The live tree lists the channels the live grid pages, in channel
    // order. The playback tree is drawn in playback mode only, and listed
    // anew by that mode's filter as it opens: in live mode its rows are
    // checked while nothing is filtered.
    for (const bool playback : {false, true}) {
        if (playback && show.filterOn())
            continue;
        const ChannelTreeModel *tree = playback ? window.channelTrees().playbackTreeModel()
                                                : window.channelTrees().monitorTreeModel();
        std::vector<int> rows = paged;
        std::sort(rows.begin(), rows.end());
        differAll(playback ? "playback rows" : "live rows", std::to_string(tree->rowCount(tree->serverIndex())),
                  std::to_string(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const int i = rows[r];
            const QModelIndex row = tree->index(int(r), 0, tree->serverIndex());
            differ(i, playback ? "playback row" : "live row", row.data().toString(), expectedName(i, heldSlots[i]));
            differ(i, playback ? "playback row icon" : "live row icon",
                   row.data(ChannelTreeModel::IconNameRole).toString(), expectedIcon(heldSlots[i], playback));
        }
    }

    // The notify button is there once events came, unless the full-screen
    // state hides it; the log lists the server's records, each once, and the
    // server row counts them.
    const bool bellDue = !heldEvents.empty() && !fullScreen;
    differAll("notify button", window.notifyBtn()->isHidden() ? "hidden" : "shown", bellDue ? "shown" : "hidden");
    std::vector<std::string> heldMessages;
    for (const auto &[seqNum, message] : heldEvents)
        heldMessages.push_back(message);
    std::sort(heldMessages.begin(), heldMessages.end());
    const QAbstractItemModel *rows = window.eventLog().logEventWindow()->logOutlineView()->model();
    std::vector<std::string> shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown.push_back(rows->index(row, 3).data().toString().toStdString());
    std::sort(shown.begin(), shown.end());
    const auto joined = [](const std::vector<std::string> &lines) {
        std::string text = "{";
        for (const std::string &line : lines)
            text += " \"" + line + "\"";
        return text + " }";
    };
    differAll("event log", joined(shown), joined(heldMessages));
    const ChannelTreeModel *tree = window.channelTrees().monitorTreeModel();
    differAll("server row count", std::to_string(tree->serverIndex().data(ChannelTreeModel::BadgeRole).toLongLong()),
              std::to_string(heldMessages.size()));
    return found;
}

TEST(WindowFollowsServerProperty, AfterAnySequenceOfChangesTheWindowAgreesWithTheServer)
{
    // The default's short sequence spoils an event-log reply before a burst
    // of events and has the recorder ignore a press of the button.
    const quint64 seed = environmentNumber("WP_FOLLOW_SEED", 43);
    const int changes = int(environmentNumber("WP_FOLLOW_CHANGES", 12));
    SCOPED_TRACE("WP_FOLLOW_SEED=" + std::to_string(seed) + " WP_FOLLOW_CHANGES=" + std::to_string(changes));
    std::mt19937_64 random(seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };

    std::vector<Slot> heldSlots(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        heldSlots[i].name = "Camera at " + std::to_string(i + 1);
        heldSlots[i].audio = i % 2 == 0;
        heldSlots[i].ptz = i % 3 == 0;
        heldSlots[i].manualOffered = i % 3 == 1;
        heldSlots[i].manualOn = i == 4;
    }
    NvrSim sim(scenarioOf(heldSlots));
    StreamCounts streams(sim);
    std::ostringstream journal;
    // Where the window differs from the server, and the changes sent.
    std::vector<std::string> found;
    const auto report = [&] {
        std::ostringstream lines;
        for (const std::string &line : found)
            lines << "  " << line << "\n";
        return lines.str() + "changes sent:\n" + journal.str();
    };

    HeldEvents heldEvents;
    int eventsSent = 0;
    bool fullScreen = false;
    qint64 layout = 9;
    ShowSettings show;
    // Events the recorder logged without telling: a later notice makes up for them.
    bool noticeOwed = false;
    // A bad reply is set for the next event-log queries only once the last
    // one was used up and a query after it was answered: the client asks
    // again a bounded number of times in a row, then waits for news.
    std::size_t logQueriesBeforeNextBadReply = 0;
    const auto spoilNextLogReplies = [&] {
        // Drawn whether set or not, so that the draws after it stay the same.
        const int times = pick(1, 2);
        const BadReply &bad = kBadLogReplies[pick(0, int(std::size(kBadLogReplies)) - 1)];
        const int cutAfter = pick(47, 90); // past "<nvrlog>", short of any whole log
        const std::size_t asked = queriesTo(sim, kEventLogPath).size();
        if (asked < logQueriesBeforeNextBadReply)
            return;
        nlohmann::json fault = bad.fault;
        fault["path"] = kEventLogPath;
        fault["times"] = times;
        if (fault.contains("drop_after_bytes"))
            fault["drop_after_bytes"] = cutAfter;
        sim.addFault(fault);
        logQueriesBeforeNextBadReply = asked + std::size_t(times) + 1;
        journal << "  the next " << times << " event-log replies: " << bad.what
                << (fault.contains("drop_after_bytes") ? " (" + std::to_string(cutAfter) + " bytes)\n" : "\n");
    };
    const auto sendOwedNotice = [&] {
        sim.control("/sim/notify", {{"lines", nlohmann::json::array({"1"})}});
        noticeOwed = false;
    };
    const auto noticeHeard = [&] { return sim.controlGet("/sim/notify").at("open").get<int>() > 0; };

    // The changes begin with the login. Events are listed, so the log shows them.
    WindowAtLogin w(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"),
                    {{QStringLiteral("enable_red_alarm_frame"), true},
                     {QStringLiteral("show_channel_without_permission"), show.unPermitted},
                     {QStringLiteral("show_channel_not_set"), show.unSet}});
    bool laidOut = false;
    for (int k = 0; k < changes; ++k) {
        if (w.window && !laidOut) {
            w->switchToLayout(layout);
            // The log stays open from here on: it shows each record as it comes.
            w->eventLog().popupLogEventWindow();
            laidOut = true;
        }
        // The toolbar the user presses is there: the window is made and not in its full-screen state.
        const bool toolbarShown = w.window && !fullScreen;
        // Now and then the service is kept busy by a slow reply first.
        if (chance(0.3)) {
            const bool ptz = chance(0.5);
            const int delay = pick(1000, 3000);
            sim.addFault({{"path", ptz ? "/cgi-bin/ptz.cgi" : "/cgi-bin/k_status.cgi"}, {"delay_ms", delay},
                          {"times", 1}});
            if (ptz)
                WindowAtLogin::service().requestPtzControl(w.server, pick(0, kChannels - 1), 12, 0, -1);
            else
                WindowAtLogin::service().notifyStatus(w.server);
            journal << "  slow " << (ptz ? "PTZ" : "status") << " reply " << delay << " ms\n";
        }
        const int channel = pick(0, kChannels - 1);
        Slot &slot = heldSlots[channel];
        switch (pick(0, 13)) {
        case 0:
            slot.live = !slot.live;
            sim.control("/sim/rights", {{"user", "admin"}, {"monitor", liveRights(heldSlots)}});
            journal << "  channel " << channel << (slot.live ? " live right given\n" : " live right withdrawn\n");
            break;
        case 1:
            slot.camera = !slot.camera;
            if (!slot.camera)
                slot.manualOffered = slot.manualOn = false;
            sim.control("/sim/channels/" + std::to_string(channel),
                        {{"camera", slot.camera ? cameraOf(channel, slot) : nlohmann::json()}});
            journal << "  channel " << channel << (slot.camera ? " restored\n" : " emptied\n");
            break;
        case 2:
            slot.name = chance(0.2) ? std::string() : "Renamed " + std::to_string(k);
            sim.control("/sim/channels/" + std::to_string(channel), {{"name", slot.name}});
            journal << "  channel " << channel << " renamed \"" << slot.name << "\"\n";
            break;
        case 3:
            slot.audio = !slot.audio;
            if (slot.camera)
                sim.control("/sim/channels/" + std::to_string(channel), {{"camera", cameraOf(channel, slot)}});
            journal << "  channel " << channel << " audio " << (slot.audio ? "on" : "off")
                    << (slot.camera ? "\n" : " (for its next camera)\n");
            break;
        case 4:
            slot.ptz = !slot.ptz;
            if (slot.camera)
                sim.control("/sim/channels/" + std::to_string(channel), {{"camera", cameraOf(channel, slot)}});
            journal << "  channel " << channel << " PTZ " << (slot.ptz ? "on" : "off")
                    << (slot.camera ? "\n" : " (for its next camera)\n");
            break;
        case 5: {
            // A burst of events, now and then one of them an earlier number sent again.
            const int burst = pick(1, 3);
            for (int e = 0; e < burst; ++e) {
                if (chance(0.2))
                    spoilNextLogReplies();
                const bool again = !heldEvents.empty() && chance(0.3);
                const bool announced = chance(0.75);
                const std::string message = "Motion " + std::to_string(++eventsSent) + (again ? " (amended)" : "");
                nlohmann::json event = {{"camera", channel + 1}, {"msg", message}};
                if (again) {
                    auto earlier = heldEvents.begin();
                    std::advance(earlier, pick(0, int(heldEvents.size()) - 1));
                    event["seq_num"] = earlier->first;
                }
                if (!announced) {
                    event["announce"] = false;
                    noticeOwed = true;
                }
                const long long seqNum = sim.control("/sim/events", event).at("seq_num").get<long long>();
                heldEvents[seqNum] = message;
                journal << "  event " << seqNum << (again ? " sent again: \"" : ": \"") << message << "\""
                        << (announced ? "\n" : " without its notice\n");
            }
            break;
        }
        case 10:
            spoilNextLogReplies();
            break;
        case 11:
            // Sent to the long poll open now: with none open it would reach no one.
            if (!noticeOwed || !noticeHeard())
                break;
            sendOwedNotice();
            journal << "  a notice for the events logged without one\n";
            break;
        case 12: {
            const bool offer = chance(0.5);
            bool &held = offer ? slot.manualOffered : slot.manualOn;
            held = !held;
            sim.control("/sim/channels/" + std::to_string(channel),
                        {{"status", {{offer ? "manual_recording_enabled" : "manual_recording", held}}}});
            journal << "  channel " << channel << " manual recording "
                    << (offer ? (held ? "offered" : "no longer offered") : (held ? "started" : "stopped"))
                    << (slot.camera ? "\n" : " (without a camera)\n");
            break;
        }
        case 13: {
            const int which = pick(0, kChannels - 1);
            const bool ignored = chance(0.3);
            if (!w.window)
                break;
            std::vector<int> offering;
            for (int i = 0; i < kChannels; ++i) {
                const KLVideoViewController *tile = w->tileOfChannel(i);
                if (!tile->view()->isHidden() && shownManualRecordingButton(*tile) != QStringLiteral("none"))
                    offering.push_back(i);
            }
            if (offering.empty())
                break;
            const int pressed = offering[std::size_t(which) % offering.size()];
            KLVideoViewController *tile = w->tileOfChannel(pressed);
            if (ignored)
                sim.addFault({{"path", kManualRecordingPath}, {"ignore", true}, {"body", "text"}, {"text", "OK\n"},
                              {"times", 1}});
            const std::size_t sent = queriesTo(sim, kManualRecordingPath).size();
            // The tile asks for the opposite of the state it holds, and shows
            // that at once, unless news of its channel came in the same turn
            // of the event loop: the button then shows the recorder's word.
            const bool start = tile->nManualRecordingState() != 3;
            bool newsCame = false;
            {
                QObject listener; // its connections end with it
                const ChannelRecordChanges &news = w->channelChanges().recordChanges();
                for (const auto signal : {&ChannelRecordChanges::recordChanged, &ChannelRecordChanges::statusChanged,
                                          &ChannelRecordChanges::manualRecordingCommandEnded})
                    QObject::connect(&news, signal, &listener,
                                     [&](qint64 changed) { newsCame = newsCame || changed == pressed; });
                pressManualRecordingButton(*tile);
            }
            if (!newsCame) {
                EXPECT_EQ(shownManualRecordingButton(*tile).toStdString(), start ? "on" : "off")
                    << "seed " << seed << ": the button does not show at once what the press of channel "
                    << pressed << " asked for\n"
                    << report();
            }
            // The recorder acts on the command when it comes; the next change waits for that.
            std::vector<std::string> commands;
            ASSERT_TRUE(spinUntilAsking(
                [&] {
                    commands = queriesTo(sim, kManualRecordingPath);
                    return commands.size() > sent;
                },
                20s, 100ms))
                << "seed " << seed << ": the press of channel " << pressed << " sent no command\n"
                << report();
            EXPECT_EQ(commands.back(), "ch=" + std::to_string(pressed) + "&act=" + (start ? "1" : "0"))
                << "seed " << seed << "\n"
                << report();
            // Without a camera the recorder refuses the command.
            if (!ignored && heldSlots[pressed].camera)
                heldSlots[pressed].manualOn = start;
            journal << "  channel " << pressed << " manual-recording button pressed to " << (start ? "start" : "stop")
                    << (ignored ? ", the recorder ignores it\n" : "\n");
            break;
        }
        case 7:
            if (!toolbarShown)
                break;
            layout = kLayouts[pick(0, int(std::size(kLayouts)) - 1)];
            click(*w, layout);
            journal << "  layout " << layout << " chosen\n";
            break;
        case 8: {
            if (!toolbarShown)
                break;
            QComboBox *selector = w->views().pageSelectCombo;
            if (selector->count() < 2)
                break;
            // As the user steps through the list with the keys.
            const bool down = selector->currentIndex() < selector->count() - 1 && chance(0.7);
            QTest::keyClick(selector, down ? Qt::Key_Down : Qt::Key_Up);
            journal << "  page " << selector->currentText().toStdString() << " chosen in the page selector\n";
            break;
        }
        case 9: {
            if (!toolbarShown)
                break;
            const wp::ui::MainWindowSheets &sheets = w->sheets();
            click(*w, wp::ui::kOptionTag);
            const bool unPermitted = chance(0.5);
            (unPermitted ? sheets.chbDisplayUnAuthen : sheets.chbDisplayUnConfigure)->click();
            sheets.btnSettingsOK->click();
            (unPermitted ? show.unPermitted : show.unSet) ^= true;
            journal << "  settings: unauthorized channels " << (show.unPermitted ? "shown" : "hidden")
                    << ", unconfigured channels " << (show.unSet ? "shown" : "hidden") << "\n";
            break;
        }
        default:
            // The window is made once the login succeeds; until then there is no full screen to enter.
            if (!w.window)
                break;
            if (fullScreen) {
                // The key goes to the window in front. Offscreen, a sheet
                // that closed stays the active window until another is made
                // so, as a click on the window would.
                w->window()->activateWindow();
                EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == w->window(); }));
                QTest::keyClick(w->window(), Qt::Key_Escape);
            } else {
                click(*w, wp::ui::kFullScreenTag);
            }
            fullScreen = !fullScreen;
            journal << (fullScreen ? "  full screen entered\n" : "  full screen left with Escape\n");
            break;
        }
        spinFor(std::chrono::milliseconds(pick(100, 3000))); // the pace of the sequence itself
    }
    ASSERT_TRUE(w.waitForWindow());
    if (!laidOut) {
        w->switchToLayout(layout);
        w->eventLog().popupLogEventWindow();
    }
    // A bad reply set for the event log and not used yet stays: the last
    // queries may still get it, and the client asks them again. The other
    // faults left only slow a reply.
    if (noticeOwed) {
        ASSERT_TRUE(spinUntilAsking(noticeHeard, 30s, 100ms))
            << "seed " << seed << ": no long poll is open\n"
            << report();
        sendOwedNotice();
        journal << "  at the end, a notice for the events logged without one\n";
    }

    // The log was left open: its rows follow the server on their own.
    const bool agreed = spinUntilAsking(
        [&] {
            found = differences(*w, streams, heldSlots, heldEvents, fullScreen, layout, show);
            if (!w->eventLog().logEventWindow()->isVisible())
                found.push_back("event log: closed, though nothing closed it");
            return found.empty();
        },
        15s, 250ms);
    EXPECT_TRUE(agreed) << "seed " << seed << ": the window still differs from the server 15 s after the last "
                        << "change:\n"
                        << report();

    // Opened again, as the user does, it shows the same.
    w->eventLog().btnCloseLogEventClicked();
    w->eventLog().popupLogEventWindow();
    found = differences(*w, streams, heldSlots, heldEvents, fullScreen, layout, show);
    EXPECT_TRUE(found.empty()) << "seed " << seed << ": the event log opened again differs:\n" << report();
}

} // namespace
