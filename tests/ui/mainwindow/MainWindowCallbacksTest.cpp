/*
 * Checks how the main window passes service notifications on. Each ChannelChangesController
 * handler is matched against the record, status and connection signals of its
 * ChannelRecordChanges. Deliveries made on another thread must be acted on in the main loop and
 * dropped once the controller is destroyed. A server set-up change must refilter the grid and the
 * page selector. WindowFixture builds the window over a server with a given number of channels,
 * and ChangeTrail turns the signals into strings so each case can compare them in order.
 */
#include "EventLoop.h"
#include "MainWindowTestSupport.h"
#include "ui/common/ServiceBridge.h"
#include "ui/mainwindow/ChannelChangesController.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/tile/KLVideoViewController.h"

#include <QComboBox>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace std::chrono_literals;
using namespace wp::ui;
using wp::test::logEvent;
using wp::test::serverWithChannels;
using wp::test::spinUntil;
using wp::test::WindowFixture;

namespace {

// Every change the window reports to its tiles, in order, as "<what> <channel>".
class ChangeTrail : public QObject {
public:
    // This object is the context of all three connections, and Qt drops a connection when its
    // context dies, so a trail hears only the signals emitted while it lives; the loop below makes
    // a fresh trail for each case.
    explicit ChangeTrail(const ChannelRecordChanges &changes)
    {
        // The outer lambda fixes the label and the inner one is the slot, so statusChanged(2)
        // appends "status 2".
        const auto note = [this](const char *what) {
            return [this, what](qint64 channel) { names.push_back(what + std::string(" ") + std::to_string(channel)); };
        };
        connect(&changes, &ChannelRecordChanges::recordChanged, this, note("record"));
        connect(&changes, &ChannelRecordChanges::statusChanged, this, note("status"));
        connect(&changes, &ChannelRecordChanges::connectionChanged, this, note("connection"));
    }

    std::vector<std::string> names;
};

// A UTC time of day on one fixed day, so the events of a test differ only by the clock time passed
// in.
QDateTime utc(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s), QTimeZone::utc());
}

} // namespace

TEST(MainWindowCallbacks, EachChannelChangeReachesTheTilesOfThatChannel)
{
    // Four channels, 0 to 3, so channel 9 has neither a record nor a tile; the rows with 9 show
    // which handlers still emit for it.
    WindowFixture w(serverWithChannels(4));
    const auto server = w->mainServer();
    const std::string record = "record 2", status = "status 2", connection = "connection 2";
    using Handler = std::function<void(ChannelChangesController &, qint64)>;
    // Each row holds a handler, the call to make and the exact signals it must produce, in order.
    // An empty list means no signal at all, as for the playback permission and for channel
    // information on a missing channel.
    struct Case {
        const char *handler;
        qint64 channel;
        Handler call;
        std::vector<std::string> reported;
    } cases[] = {
        {"channel information", 2, [&](auto &c, qint64 i) { c.notifyChannelInformationChanged(i, server); },
         {record}},
        {"channel information, no such channel", 9,
         [&](auto &c, qint64 i) { c.notifyChannelInformationChanged(i, server); }, {}},
        {"channel removed", 2, [&](auto &c, qint64 i) { c.notifyChannelRemove(i, server); }, {connection, record}},
        {"channel removed, no such channel", 9, [&](auto &c, qint64 i) { c.notifyChannelRemove(i, server); },
         {"connection 9", "record 9"}},
        {"set-up changed", 2, [&](auto &c, qint64 i) { c.notifyIsSettingAbleChanged(i, server); },
         {connection, record}},
        {"status", 2, [&](auto &c, qint64 i) { c.notifyChannelStatusChanged(i, server); }, {status}},
        {"audio capability", 2, [&](auto &c, qint64 i) { c.notifyCapabilityAudioChanged(i, server); }, {record}},
        {"PTZ capability", 2, [&](auto &c, qint64 i) { c.notifyCapabilityPTZChanged(i, server); }, {record}},
        // The status icons show the continuous-move flag of these.
        {"PTZ capabilities", 2, [&](auto &c, qint64 i) { c.notifyPTZCapbilitiesChanged(i, server); }, {record}},
        {"streams", 2, [&](auto &c, qint64 i) { c.notifyMultiStreamInformationChanged(i, server); }, {record}},
        {"presets", 2, [&](auto &c, qint64 i) { c.notifyPresetArrayChanged(i, server); }, {record}},
        {"live permission", 2, [&](auto &c, qint64 i) { c.notifyMonitorPermissionChanged(i, server); },
         {connection}},
        {"live permission, no tile", 9, [&](auto &c, qint64 i) { c.notifyMonitorPermissionChanged(i, server); },
         {"connection 9"}},
        {"user permissions", 2, [&](auto &c, qint64 i) { c.notifyChannelAuthenChanged(i, server); },
         {connection, record}},
        {"playback permission", 2, [&](auto &c, qint64 i) { c.notifyPlaybackPermissionChanged(i, server); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        ChangeTrail trail(w->channelChanges().recordChanges());
        c.call(w->channelChanges(), c.channel);
        EXPECT_EQ(trail.names, c.reported);
    }
}

TEST(MainWindowCallbacks, OffMainDeliveriesActInTheMainLoopAndNeverAfterTheWindowIsGone)
{
    WindowFixture w(serverWithChannels(2), {{QStringLiteral("enable_red_alarm_frame"), true}});
    const auto bridge = w->serviceBridge();
    // The thread is joined before the checks, so the delivery has returned but its work can only
    // be waiting for the main loop: neither the alert nor the event log has changed yet.
    std::thread([&] { bridge->notifyLogEventUpdate(1, 0, {logEvent("7", 1, "from a thread", utc(8, 0, 0))}); })
        .join();
    EXPECT_EQ(w.alert->plays, 0);
    EXPECT_EQ(w->eventLog().eventList().count(), 0);
    ASSERT_TRUE(spinUntil([&] { return w.alert->plays == 1; }));
    EXPECT_EQ(w->eventLog().eventList().count(), 1);

    // Held here so the play count can still be read after the controller is destroyed below; the
    // bridge taken above also outlives it.
    const auto alert = w.alert;
    w.controller.reset();
    std::thread([&] { bridge->notifyLogEventUpdate(1, 0, {logEvent("8", 1, "too late", utc(8, 0, 1))}); }).join();
    // Once the queued work has run, the count is still 1: the delivery made after the window was
    // gone did nothing.
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_EQ(alert->plays, 1);
}

TEST(MainWindowCallbacks, ServerSetUpChangeRebuildsTheFilterAndThePages)
{
    auto server = serverWithChannels(6);
    WindowFixture w(server, {{QStringLiteral("show_channel_not_set"), false}});
    w->switchToLayout(4);
    // Six channels in layout 4 make two pages; this selects slot 5, which is channel 5 on page 1.
    w->userChangedSelection(5, 5);
    ASSERT_EQ(w->views().pageSelectCombo->count(), 2);

    server->channelAt(1)->setMUMSID(QString());
    server->channelAt(2)->setMUMSID(QString());
    // Channels 1 and 2 now have no MUMSID, so the filtered order is 0, 3, 4, 5. That is one page
    // of four, with channel 5 at slot 3; slot 3 stays selected and channel 1's view is hidden.
    w->channelChanges().notifyIsSettingAbleChanged(server);
    EXPECT_EQ(w->model().currentSelectedWindow(), 3) << "the selected tile keeps the selection";
    EXPECT_EQ(w->views().pageSelectCombo->count(), 1);
    EXPECT_TRUE(w->tileOfChannel(1)->view()->isHidden());
    EXPECT_FALSE(w->tileOfChannel(5)->view()->isHidden());
}
