/*
 * Checks the main window's channel trees: the live (monitor) and playback models, the way settings
 * filter their rows, icons, event badges, drag data, double-click navigation, the server web page
 * addresses, and the row context menus. Each tree model holds one group row, one server row under
 * it, and the channel rows under the server. Tests build the window with WindowFixture, change
 * channels or settings sheets, apply them, and read the models back. Pages that menus open go to a
 * recording URL opener instead of the system. Removal runs against a simulated server whose
 * request log is inspected. Asynchronous steps are awaited with spinUntil.
 */
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "EventLoop.h"
#include "service/dataservice/KLURLOpener.h"
#include "ui/mainwindow/ChannelChangesController.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/mainwindow/MainWindowSettingsController.h"
#include "ui/mainwindow/MainWindowViews.h"
#include "ui/tile/KLTilePopover.h"
#include "ui/tree/ChannelTreeModel.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/tree/ChannelTreePopovers.h"
#include "ui/tree/KLSourceListView.h"
#include "ui/tree/ServerWebPages.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QMimeData>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace wp::ui;
using wp::test::serverWithChannels;
using wp::test::spinUntil;
using wp::test::WindowFixture;

namespace {

// Keeps every URL it is asked to open, in order, so tests can compare the exact encoded addresses.
struct RecordingOpener : KLURLOpener {
    std::vector<QUrl> opened;
    void openURL(const QUrl &url) override { opened.push_back(url); }
};

// Installs a recording opener for the test's life.
class OpenerScope {
public:
    // The recorder is shared for the scope's life and unset on destruction, so a later test never
    // reaches this test's recorder. Copying is deleted, so two scopes cannot both unset it.
    OpenerScope() { KLURLOpener::setShared(opener); }
    ~OpenerScope() { KLURLOpener::setShared(nullptr); }
    OpenerScope(const OpenerScope &) = delete;
    OpenerScope &operator=(const OpenerScope &) = delete;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
};

// Returns the display text of each channel row under the server row, in row order; the list is
// empty when the server has no channels.
QStringList channelNames(const ChannelTreeModel &model)
{
    QStringList names;
    const QModelIndex server = model.serverIndex();
    for (int row = 0; row < model.rowCount(server); ++row)
        names << model.index(row, 0, server).data().toString();
    return names;
}

QModelIndex channelRow(const ChannelTreeModel &model, int row)
{
    return model.index(row, 0, model.serverIndex());
}

} // namespace

TEST(ChannelTree, ModelsStayConsistentThroughFilterAndModeChanges)
{
    auto server = serverWithChannels(6, true);
    WindowFixture w(server);
    // With Fatal reporting, any inconsistency in the rows removed and inserted during the rebuilds
    // below aborts the test at once.
    QAbstractItemModelTester liveTester(w->channelTrees().monitorTreeModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester playbackTester(w->channelTrees().playbackTreeModel(),
                                            QAbstractItemModelTester::FailureReportingMode::Fatal);

    const ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();
    // Shape: one top-level group row, one server row inside it, six channel rows.
    EXPECT_EQ(live.rowCount(), 1);
    EXPECT_EQ(live.rowCount(live.groupIndex()), 1);
    EXPECT_EQ(live.rowCount(live.serverIndex()), 6);
    EXPECT_FALSE(live.flags(live.groupIndex()) & Qt::ItemIsEditable);

    // A channel loses its camera and unconfigured channels are hidden: the
    // rows are rebuilt, then rebuilt again when everything shows.
    server->channelAt(2)->setMUMSID(QString());
    // Unchecking the option and applying the settings hides channel 2, which now has no camera id,
    // so 6 rows become 5; rechecking it restores 6.
    w->sheets().chbDisplayUnConfigure->setChecked(false);
    w->settings().btnSettingsOKClicked();
    EXPECT_EQ(live.rowCount(live.serverIndex()), 5);
    w->sheets().chbDisplayUnConfigure->setChecked(true);
    w->settings().btnSettingsOKClicked();
    EXPECT_EQ(live.rowCount(live.serverIndex()), 6);
}

TEST(ChannelTree, FilteredTreesListThePassingChannelsInSlotOrder)
{
    auto server = serverWithChannels(8, true);
    server->channelAt(2)->setMUMSID(QString());
    server->channelAt(5)->setMMonitorPermission(false);
    // These settings hide index 2 (no camera id) and index 5 (no monitor permission), so "Cam 3"
    // and "Cam 6" drop out and the rest keep slot order.
    WindowFixture w(server, {{QStringLiteral("show_channel_not_set"), false},
                             {QStringLiteral("show_channel_without_permission"), false}});
    EXPECT_EQ(channelNames(*w->channelTrees().monitorTreeModel()),
              (QStringList{"Cam 1", "Cam 2", "Cam 4", "Cam 5", "Cam 7", "Cam 8"}));

    // A channel without a name is listed under its number, which it keeps.
    server->channelAt(3)->setMChannelName(QString());
    // Channel 3 ("Cam 4") sits at row 2 because "Cam 3" is hidden. Its empty name becomes "Camera
    // " plus index + 1, and that name is stored back on the channel.
    w->channelChanges().notifyChannelInformationChanged(3, server);
    EXPECT_EQ(channelRow(*w->channelTrees().monitorTreeModel(), 2).data().toString(), QStringLiteral("Camera 4"));
    EXPECT_EQ(server->channelAt(3)->mChannelName(), QStringLiteral("Camera 4"));

    // Only the live tree's channel rows are dragged, as the text "drag".
    ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();
    const QModelIndex row = channelRow(live, 2);
    EXPECT_TRUE(live.flags(row) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(live.flags(live.serverIndex()) & Qt::ItemIsDragEnabled);
    // mimeData hands back a new object, which the unique_ptr deletes.
    std::unique_ptr<QMimeData> mime(live.mimeData({row}));
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QStringLiteral("drag"));
    const ChannelTreeModel &playback = *w->channelTrees().playbackTreeModel();
    EXPECT_FALSE(playback.flags(channelRow(playback, 2)) & Qt::ItemIsDragEnabled);
}

TEST(ChannelTree, IconsFollowCameraRightsAndTheAskingTree)
{
    auto server = serverWithChannels(5, true);
    server->channelAt(0)->setMUMSID(QString());
    server->channelAt(1)->setMMonitorPermission(false);
    server->channelAt(2)->setMPlaybackAuthorization(false);
    auto ptz = std::make_shared<KLNVRChannelCapability>();
    ptz->setPtz(true);
    server->channelAt(3)->setMCapability(ptz);
    // The second argument of GetChannelStatusImage chooses the tree: false for live, true for
    // playback. A missing camera id wins in both trees. Monitor permission matters only to live,
    // and playback authorization only to playback. PTZ capability picks its own icon. Index 9 is
    // past the five channels and gets the not-set icon.
    struct Case {
        qint64 index;
        const char *live, *playback;
    } cases[] = {
        {0, "CamNotSet.png", "CamNotSet.png"},
        {1, "CamNoPermission.png", "Cam.png"},
        {2, "Cam.png", "CamNoPermission.png"},
        {3, "PtzCam.png", "PtzCam.png"},
        {4, "Cam.png", "Cam.png"},
        {9, "CamNotSet.png", "CamNotSet.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ChannelTreeModel::GetChannelStatusImage(c.index, server, false), QLatin1String(c.live));
        EXPECT_EQ(ChannelTreeModel::GetChannelStatusImage(c.index, server, true), QLatin1String(c.playback));
    }

    WindowFixture w(server);
    const ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();
    // Group and server rows carry their own icons, and row 1 shows the no-permission icon only in
    // the live tree.
    EXPECT_EQ(live.data(live.groupIndex(), ChannelTreeModel::IconNameRole).toString(), "Tree_Systems.png");
    EXPECT_EQ(live.data(live.serverIndex(), ChannelTreeModel::IconNameRole).toString(), "Tree_System.png");
    EXPECT_EQ(channelRow(live, 1).data(ChannelTreeModel::IconNameRole).toString(), "CamNoPermission.png");
    EXPECT_EQ(channelRow(*w->channelTrees().playbackTreeModel(), 1).data(ChannelTreeModel::IconNameRole).toString(),
              "Cam.png");
    // Every channel row also gives a real QIcon through DecorationRole, not just an icon name.
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(channelRow(live, row).data(Qt::DecorationRole).value<QIcon>().isNull()) << row;
}

TEST(ChannelTree, ServerRowCarriesTheEventCountAsItsBadge)
{
    // The window keeps its event list while red alarm frames are on.
    WindowFixture w(serverWithChannels(2, true), {{QStringLiteral("enable_red_alarm_frame"), true}});
    const ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();
    // With no events, the badge is absent (an invalid variant), not zero.
    EXPECT_FALSE(live.data(live.serverIndex(), ChannelTreeModel::BadgeRole).isValid());

    const QDateTime now = QDateTime::currentDateTime();
    // Three events are reported, so the server row of both trees shows 3. The group row and the
    // channel rows stay without a badge.
    w->eventLog().notifyLogEventUpdate(3, 0,
                            {wp::test::logEvent("1", 0, "motion", now), wp::test::logEvent("2", 1, "motion", now),
                             wp::test::logEvent("3", 1, "motion", now)});
    EXPECT_EQ(live.data(live.serverIndex(), ChannelTreeModel::BadgeRole).toInt(), 3);
    const ChannelTreeModel &playback = *w->channelTrees().playbackTreeModel();
    EXPECT_EQ(playback.data(playback.serverIndex(), ChannelTreeModel::BadgeRole).toInt(), 3);
    EXPECT_FALSE(live.data(live.groupIndex(), ChannelTreeModel::BadgeRole).isValid());
    EXPECT_FALSE(channelRow(live, 0).data(ChannelTreeModel::BadgeRole).isValid());

    // Clearing the event list removes the badge entirely instead of showing 0.
    w->eventLog().btnClearAllEventClicked();
    EXPECT_FALSE(live.data(live.serverIndex(), ChannelTreeModel::BadgeRole).isValid());
}

// A channel's row of the monitor tree (its position + 2) shows the page of
// its tile with the tile selected; the rows above the channels do nothing.
TEST(MonitorTreeDoubleClick, ShowsThePageOfTheChannelsTile)
{
    WindowFixture w(serverWithChannels(8));
    // In this layout, the eight slots fall on pages 0 and 1, as the table shows. Rows 0 and 1 are
    // the group and server rows, so they leave the selection and page from the previous case in
    // place; the case order matters.
    w->switchToLayout(4);
    const struct {
        qint64 row;
        qint64 selected; // the slot selected after it
        int page;        // the page the selector shows
    } cases[] = {{2 + 5, 5, 1}, {0, 5, 1}, {1, 5, 1}, {2 + 2, 2, 0}, {2 + 7, 7, 1}, {2 + 0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        w->monitorSourceListDoubleClicked(c.row);
        EXPECT_EQ(w->model().currentSelectedWindow(), c.selected);
        EXPECT_EQ(w->views().pageSelectCombo->currentIndex(), c.page);
    }
}

TEST(ServerWebPages, AddressesCarryTheUserNameEncodedAndNeverThePassword)
{
    // Both '@' and ':' must be percent-encoded in the user part, so "ops@site:2" becomes
    // "ops%40site%3A2".
    const QString user = QStringLiteral("ops@site:2");
    const QString password = QStringLiteral("s3cret@pass:word");
    struct Case {
        bool orvo, ssl;
        ServerPage page;
        const char *expected;
    } cases[] = {
        {true, false, ServerPage::ServerSettings, "http://ops%40site%3A2@10.0.0.5:8080/"},
        {true, true, ServerPage::ServerSettings, "https://ops%40site%3A2@10.0.0.5:8080/"},
        {false, false, ServerPage::ServerSettings, "http://ops%40site%3A2@10.0.0.5:8080/cgi-bin"},
        {true, true, ServerPage::Settings, "https://10.0.0.5:8080/"},
        {false, true, ServerPage::Settings, "https://ops%40site%3A2@10.0.0.5:8080/cgi-bin/server/server.cgi"},
        {true, false, ServerPage::Vaultdesk, "http://10.0.0.5:8080/cgi-bin/fm.html?count=0.4242"},
        {false, false, ServerPage::Vaultdesk,
         "http://ops%40site%3A2@10.0.0.5:8080/cgi-bin/filemanager/filemanager.cgi"
         "?folder=/home/httpd/cgi-bin/filemanager/share&ComboBox=ON&lang=TCH"},
        {true, true, ServerPage::Ftp, "ftp://ops%40site%3A2@10.0.0.5"},
        {false, false, ServerPage::Ftp, "ftp://ops%40site%3A2@10.0.0.5"},
        {true, false, ServerPage::FileExplorer, "smb://ops%40site%3A2@10.0.0.5"},
        {false, true, ServerPage::FileExplorer, "smb://ops%40site%3A2@10.0.0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        KLNVRServer server(QStringLiteral("10.0.0.5"), 8080, c.ssl);
        server.setUserName(user, password);
        // The system version picks the server family: "5.1.0" makes isOrvo true and "4.2.0" makes
        // it false, which the next line asserts.
        server.setMSystemVersion(c.orvo ? QStringLiteral("5.1.0") : QStringLiteral("4.2.0"));
        ASSERT_EQ(server.isOrvo(), c.orvo);
        // Per the table, ftp and smb addresses ignore both ssl and the port, only the older family
        // adds cgi paths, and the newer family's Settings and file-manager pages carry no user.
        // The 4242 argument reappears in the newer family's file-manager query as count=0.4242.
        const QUrl url = serverPageUrl(c.page, server, 4242);
        EXPECT_EQ(QString::fromUtf8(url.toEncoded()), QLatin1String(c.expected));
        EXPECT_TRUE(url.password().isEmpty());
        EXPECT_FALSE(url.toString().contains(QStringLiteral("s3cret")));
        // When a user part is present, it decodes back to the full name, '@' and ':' included.
        if (url.toString().contains(QLatin1Char('@'))) {
            EXPECT_EQ(url.userName(), user) << "the user name comes back whole";
        }
    }

    // The older family's camera page: camid is the 0-based channel, the
    // scheme follows the login.
    for (const bool ssl : {false, true}) {
        KLNVRServer server(QStringLiteral("10.0.0.5"), 8080, ssl);
        server.setUserName(user, password);
        server.setMSystemVersion(QStringLiteral("4.2.0"));
        // camid in the expected query equals the channel argument, 3.
        const QUrl url = treeCameraSettingsUrl(server, 3);
        EXPECT_EQ(QString::fromUtf8(url.toEncoded()),
                  QStringLiteral("%1://ops%40site%3A2@10.0.0.5:8080/cgi-bin/camsetting.cgi?camid=3")
                      .arg(ssl ? "https" : "http"));
        EXPECT_FALSE(url.toString().contains(QStringLiteral("s3cret")));
    }
}

TEST(ChannelTree, RowMenusShowTheirPopoverAndOpenPagesWithoutThePassword)
{
    // The scope is declared before the window, so the recorder is installed before the window
    // exists and unset only after the window is destroyed.
    OpenerScope scope;
    auto server = serverWithChannels(3, true);
    server->setUserName(QStringLiteral("ops@site"), QStringLiteral("s3cret"));
    server->setMSystemVersion(QStringLiteral("4.2.0"));
    server->channelAt(1)->setMUMSID(QString());
    WindowFixture w(server);
    ChannelTreePopovers &popovers = *w->channelTrees().treePopovers();
    KLSourceListView *tree = w->views().monitorSourceList;
    const ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();

    // A case with an empty url opens nothing through the opener, so the loop neither waits for nor
    // checks a URL for it.
    struct Case {
        QModelIndex row;
        ChannelTreePopovers::Popover popover;
        ChannelTreePopovers::Button button;
        const char *url; // empty: the service opens the page
    } cases[] = {
        {live.serverIndex(), ChannelTreePopovers::ServerLevel1, ChannelTreePopovers::SettingBtn,
         "http://ops%40site@127.0.0.1:1/cgi-bin/server/server.cgi"},
        {live.serverIndex(), ChannelTreePopovers::ServerLevel1, ChannelTreePopovers::ServerSettingsBtn,
         "http://ops%40site@127.0.0.1:1/cgi-bin"},
        {channelRow(live, 2), ChannelTreePopovers::Camera, ChannelTreePopovers::SetCameraBtn,
         "http://ops%40site@127.0.0.1:1/cgi-bin/camsetting.cgi?camid=2"},
        {channelRow(live, 1), ChannelTreePopovers::EmptyCamera, ChannelTreePopovers::AddCameraBtn, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        scope.opener->opened.clear();
        // Selecting the group row first makes the later check meaningful: the right-clicked row
        // must become the current one.
        tree->setCurrentIndex(live.groupIndex());
        // Emitting the signal at the row's visual centre stands in for a right click on that row.
        emit tree->customContextMenuRequested(tree->visualRect(c.row).center());
        EXPECT_TRUE(popovers.isShown(c.popover));
        EXPECT_EQ(tree->currentIndex(), c.row) << "the row asked about is selected";
        popovers.button(c.button)->click();
        // For an empty url, the condition is already true, so spinUntil returns at once.
        wp::test::spinUntil([&] { return !scope.opener->opened.empty() || !*c.url; });
        EXPECT_FALSE(popovers.isShown(c.popover));
        if (*c.url) {
            ASSERT_EQ(scope.opener->opened.size(), 1u);
            EXPECT_EQ(QString::fromUtf8(scope.opener->opened.front().toEncoded()), QLatin1String(c.url));
            EXPECT_FALSE(scope.opener->opened.front().toString().contains(QStringLiteral("s3cret")));
        }
    }

    // "Connect" opens the second level beside it and closes the first;
    // the FTP item closes both.
    scope.opener->opened.clear();
    // The server row opens the first-level popover, and its Connect button replaces it with the
    // second level.
    emit tree->customContextMenuRequested(tree->visualRect(live.serverIndex()).center());
    popovers.button(ChannelTreePopovers::ConnectBtn)->click();
    EXPECT_TRUE(popovers.isShown(ChannelTreePopovers::ServerLevel2));
    EXPECT_FALSE(popovers.isShown(ChannelTreePopovers::ServerLevel1));
    popovers.button(ChannelTreePopovers::FTPBtn)->click();
    wp::test::spinUntil([&] { return !scope.opener->opened.empty(); });
    EXPECT_FALSE(popovers.isShown(ChannelTreePopovers::ServerLevel2));
    ASSERT_EQ(scope.opener->opened.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(scope.opener->opened.front().toEncoded()), QStringLiteral("ftp://ops%40site@127.0.0.1"));

    // The group row has no menu.
    emit tree->customContextMenuRequested(tree->visualRect(live.groupIndex()).center());
    // After a request on the group row, no popover of any kind is shown.
    for (int p = 0; p < ChannelTreePopovers::PopoverCount; ++p)
        EXPECT_FALSE(popovers.isShown(ChannelTreePopovers::Popover(p))) << p;
}

TEST(ChannelTree, RowMenuButtonsCarryTheirTitles)
{
    WindowFixture w(serverWithChannels(1));
    const ChannelTreePopovers &popovers = *w->channelTrees().treePopovers();
    using P = ChannelTreePopovers;
    const std::pair<P::Button, const char *> titles[] = {
        {P::ConnectBtn, "Connect"},
        {P::ServerSettingsBtn, "Server Settings"},
        {P::SettingBtn, "Settings"},
        {P::VaultdeskBtn, "Open in Vaultdesk"},
        {P::FTPBtn, "Connect via FTP"},
        {P::FileExplorerBtn, "Open in File Explorer"},
        {P::SetCameraBtn, "Camera configure"},
        {P::RemoveCameraBtn, "Remove"},
        {P::AddCameraBtn, "Add"},
    };
    // Each button's text must match its title exactly.
    for (const auto &[button, title] : titles)
        EXPECT_EQ(popovers.button(button)->text(), QLatin1String(title)) << title;
}

TEST(ChannelTree, RemovalTakesTheChannelWhoseMenuWasOpenedWhateverTheRowsDoMeanwhile)
{
    wp::test::QuickTimings quick;
    wp::test::NvrSim sim(wp::test::gridScenario(4));
    wp::test::SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    // The window is built only after the simulated login succeeds, because it uses the logged-in
    // server.
    ASSERT_TRUE(login.ready);
    WindowFixture w(login.server);
    KLSourceListView *tree = w->views().monitorSourceList;
    const ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();

    struct Case {
        const char *answer;
        bool removes;
    } cases[] = {{"No", false}, {"Yes", true}};
    // "No" runs before "Yes", and each pass restores channel 1's permission and the display
    // option, so both start from the same rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        sim.clearLog();
        emit tree->customContextMenuRequested(tree->visualRect(channelRow(live, 2)).center());
        ASSERT_TRUE(w->channelTrees().treePopovers()->isShown(ChannelTreePopovers::Camera));
        w->channelTrees().treePopovers()->button(ChannelTreePopovers::RemoveCameraBtn)->click();
        // removeAlert is non-null while the removal question is open and null once it has been
        // answered.
        ASSERT_TRUE(w->channelTrees().removeAlert());

        // While the question is open a server report rebuilds the rows
        // (channel 1 hidden) and another row gets selected.
        login.server->channelAt(1)->setMMonitorPermission(false);
        w->sheets().chbDisplayUnAuthen->setChecked(false);
        w->settings().btnSettingsOKClicked();
        w->channelChanges().notifyChannelInformationChanged(1, login.server);
        tree->setCurrentIndex(channelRow(live, 0));

        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : w->channelTrees().removeAlert()->buttons())
            if (button->text() == QLatin1String(c.answer))
                answer = button;
        ASSERT_TRUE(answer);
        answer->click();
        EXPECT_TRUE(spinUntil([&] { return !w->channelTrees().removeAlert(); }));

        // Collects the query of every logged request to /cgi-bin/param.cgi that contains
        // action=delete; value("…", "") yields an empty string for missing fields.
        const auto deletes = [&] {
            std::vector<std::string> queries;
            for (const auto &request : sim.requests())
                if (request.value("path", "") == "/cgi-bin/param.cgi" &&
                    request.value("query", "").find("action=delete") != std::string::npos)
                    queries.push_back(request.value("query", ""));
            return queries;
        };
        if (c.removes) {
            ASSERT_TRUE(spinUntil([&] { return !deletes().empty(); }));
            ASSERT_EQ(deletes().size(), 1u);
            // Exactly one delete is sent, and it names the channel chosen before the rows changed.
            EXPECT_NE(deletes().front().find("channel_id=2"), std::string::npos) << deletes().front();
        } else {
            // A removal would have been sent and answered by now.
            ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
            ASSERT_TRUE(spinUntil([] { return wp::test::SimLogin::service().pendingOperationCount() == 0; }));
            EXPECT_TRUE(deletes().empty());
        }
        // Back to the first state for the next answer.
        login.server->channelAt(1)->setMMonitorPermission(true);
        w->sheets().chbDisplayUnAuthen->setChecked(true);
        w->settings().btnSettingsOKClicked();
    }
}
