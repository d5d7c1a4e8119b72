/*
 * GoogleTest cases that drive the main window controller through its toolbar tags, sheets, page
 * selector, sequential paging, settings, logout and grid mouse drags, checking the model, widgets
 * and saved settings afterwards. Most tests build a WindowFixture over a simulated server with a
 * given channel count, press a toolbar tag and then read state back through the controller's
 * accessors. The sequence tests shrink the controller's second to 10 ms, so a paging interval
 * passes in tens of milliseconds. PagesShown records every page-selector change together with the
 * model's page and selected slot at that instant, so fast steps are not lost before the test
 * looks.
 */
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "EventLoop.h"
#include "ui/mainwindow/ChannelChangesController.h"
#include "ui/mainwindow/MainWindowGestures.h"
#include "ui/mainwindow/MainWindowSettingsController.h"
#include "ui/mainwindow/MainWindowSheets.h"
#include "ui/mainwindow/SequentialPagingController.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/tree/ChannelTreeModel.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using namespace wp::ui;
using wp::test::click;
using wp::test::serverWithChannels;
using wp::test::spinUntil;
using wp::test::WindowFixture;

namespace {

// A tag no button carries, as a stray sender would.
void clickTag(KLMainWindowController &c, qint64 tag)
{
    // The button is destroyed when this returns, so it serves only as the sender of this one call,
    // with the given tag.
    KLCustomizedButton stray(Rect{0, 0, 10, 10}, QStringLiteral("about"), 4, 0);
    stray.setTag(tag);
    c.customBtnClickedInside(&stray);
}

// The pages the window shows, each as its page selector reports the change,
// with the model's page and selected slot at that moment: every step of a
// fast sequence, however late the test gets to look.
class PagesShown {
public:
    // Recording happens inside the signal, so each entry holds the model's state at the moment of
    // the change, not when the test reads it.
    explicit PagesShown(KLMainWindowController &c)
    {
        // The connection is tied to context_, so it ends with this object; the scoped block in the
        // permission test relies on that when it changes the selector after its recorder is gone.
        QObject::connect(c.views().pageSelectCombo, &QComboBox::currentIndexChanged, &context_, [this, &c](int page) {
            shown.push_back(page);
            modelPages.push_back(c.model().currentSelectedPage());
            selectedSlots.push_back(c.model().currentSelectedWindow());
        });
    }
    // Runs the event loop until enough changes have been recorded and returns spinUntil's result,
    // which the tests assert.
    bool waitFor(std::size_t count) const
    {
        return spinUntil([&] { return shown.size() >= count; });
    }
    std::vector<qint64> first(std::size_t count) const
    {
        // The count is clamped to what was recorded: asking for 4 with only 3 recorded yields 3
        // entries, so the comparison fails instead of reading past the end.
        return {shown.begin(), shown.begin() + qsizetype(std::min(count, shown.size()))};
    }

    // The three vectors are parallel: index i in each belongs to the same signal.
    std::vector<qint64> shown;
    std::vector<qint64> modelPages;
    std::vector<qint64> selectedSlots;

private:
    QObject context_; // goes first, and the recording with it
};

std::vector<bool> sheetsOpen(const KLMainWindowController &c)
{
    const MainWindowSheets &s = c.sheets();
    // The order (interval, settings, about) matches the sheets field of the first test's cases.
    return {s.panelInterval->isVisible(), s.panelSettings->isVisible(), s.panelAbout->isVisible()};
}

void typeInterval(KLMainWindowController &c, const QString &text)
{
    QLineEdit *field = c.sheets().tfInterval;
    // Selecting everything first makes the typed text replace the field's contents; for empty text
    // a single Backspace deletes the selection and leaves the field empty.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Focus moves on, as a Tab or a click elsewhere takes it.
void leaveIntervalField(KLMainWindowController &c)
{
    // sendEvent delivers the event synchronously, so the clamping the test expects has run before
    // the next check.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(c.sheets().tfInterval, &out);
}

} // namespace

TEST(Toolbar, EachTagRunsItsActionAndOthersNothing)
{
    // One row per tag: the sheets expected open, whether sequencing is on, the layout number and
    // whether the window went full screen.
    struct Case {
        qint64 tag;
        std::vector<bool> sheets; // interval, settings, about
        bool sequential;
        qint64 layout;
        bool fullScreen;
    } cases[] = {
        {kFullScreenTag, {false, false, false}, false, 1, true},
        {4, {false, false, false}, false, 4, false},
        {16, {false, false, false}, false, 16, false},
        {kSequentialEnableTag, {false, false, false}, true, 1, false},
        {kSequentialSettingTag, {true, false, false}, false, 1, false},
        {kOptionTag, {false, true, false}, false, 1, false},
        {kAboutTag, {false, false, true}, false, 1, false},
        {15, {false, false, false}, false, 1, false},
        {18, {false, false, false}, false, 1, false},
    };
    // Besides the named tags, 4 and 16 are expected to change the layout to that number, while 15
    // and 18 are expected to leave everything as it was.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // A fresh window per case keeps one tag's effects from leaking into the next.
        WindowFixture w(serverWithChannels(20, true));
        clickTag(*w, c.tag);
        // Lets anything the click queued run before the state is read.
        QApplication::processEvents();
        EXPECT_EQ(sheetsOpen(*w), c.sheets);
        EXPECT_EQ(w->sequence().bIsSequentialMode(), c.sequential);
        EXPECT_EQ(w->model().currentLayoutNumber(), c.layout);
        EXPECT_EQ(w->bIsFullScreen(), c.fullScreen);
        // Even the full-screen case is expected to keep the window visible.
        EXPECT_TRUE(w->window()->isVisible());
    }

    // One sheet at a time; each closes through its own button.
    WindowFixture w(serverWithChannels(4, true));
    click(*w, kAboutTag);
    click(*w, kOptionTag);
    // About was opened first, so the settings click is expected to open nothing while it shows.
    EXPECT_EQ(sheetsOpen(*w), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(w->sheets().lbVersion->text().startsWith(QStringLiteral("Version: ")));
    // About must be closed before the interval sheet can open.
    w->btnAboutCloseClicked();
    click(*w, kSequentialSettingTag);
    EXPECT_EQ(sheetsOpen(*w), (std::vector<bool>{true, false, false}));
    w->sequence().btnIntervalCancelClicked();
    EXPECT_EQ(sheetsOpen(*w), (std::vector<bool>{false, false, false}));
}

TEST(Toolbar, SequenceStepsThroughThePagesUntilTurnedOff)
{
    WindowFixture w(serverWithChannels(10, true));
    w->sequence().setSequentialSecond(10ms); // the interval of 5 "seconds" is 50 ms
    click(*w, 4);
    // Ten channels at four per page need three pages: 4, 4 and 2.
    ASSERT_EQ(w->views().pageSelectCombo->count(), 3);

    // Attached before sequencing starts so that the first step is captured.
    PagesShown pages(*w);
    click(*w, kSequentialEnableTag);
    ASSERT_TRUE(pages.waitFor(4));
    click(*w, kSequentialEnableTag);
    const qint64 stoppedOn = w->model().currentSelectedPage();
    // More steps may land between waitFor and the stop, so the loop checks every recorded step,
    // not just four.
    const std::size_t steps = pages.shown.size();
    // Paging starts on page 0, so the first step shows page 1, and it wraps after page 2.
    EXPECT_EQ(pages.first(4), (std::vector<qint64>{1, 2, 0, 1}));
    for (std::size_t i = 0; i < steps; ++i) {
        SCOPED_TRACE(i);
        // Step i shows page (i + 1) % 3; for example, step 3 shows 4 % 3 = 1.
        EXPECT_EQ(pages.shown[i], qint64((i + 1) % 3)) << "one page at a time, round and round";
        EXPECT_EQ(pages.modelPages[i], pages.shown[i]);
        // Page p's first slot is p * 4; for example, page 2 selects slot 8.
        EXPECT_EQ(pages.selectedSlots[i], pages.shown[i] * 4) << "each page starts at its first slot";
    }

    // At 50 ms an interval, 200 ms covers four more steps that must not come once sequencing is
    // off.
    ASSERT_TRUE(wp::test::spinUntilTimersDue(200ms)); // four intervals
    EXPECT_EQ(pages.shown.size(), steps);
    EXPECT_EQ(w->model().currentSelectedPage(), stoppedOn);
    EXPECT_FALSE(w->sequence().bIsSequentialMode());
}

TEST(Toolbar, ThePageSelectorAndTheSequenceReachAPageThatAChannelAdmittedLaterAdds)
{
    // 8 of 9 channels may be watched: two pages of four. Channel 4's
    // permission comes later and its tile joins the filtered list, which now
    // needs a third page: the page selector lists it, and shows each page the
    // sequence steps to.
    auto server = serverWithChannels(9, true);
    server->channelAt(4)->setMMonitorPermission(false);
    // With this option off, channels without permission are left out of the filtered list.
    WindowFixture w(server, {{QStringLiteral("show_channel_without_permission"), false}});
    QComboBox *selector = w->views().pageSelectCombo;
    w->sequence().setSequentialSecond(10ms);
    click(*w, 4);
    // Eight visible tiles at four per page: two pages.
    ASSERT_EQ(selector->count(), 2);
    server->channelAt(4)->setMMonitorPermission(true);
    w->channelChanges().notifyMonitorPermissionChanged(4, server);
    // Nine tiles now: pages of 4, 4 and 1.
    ASSERT_EQ(w->model().numberOfPages(), 3);
    EXPECT_EQ(selector->count(), 3);
    // Labels are one-based, so page index 2 reads "3".
    EXPECT_EQ(selector->itemText(2), QStringLiteral("3"));

    {
        // Scoped so the recorder is gone before the selector changes later in the test.
        PagesShown pages(*w);
        click(*w, kSequentialEnableTag);
        ASSERT_TRUE(pages.waitFor(3));
        click(*w, kSequentialEnableTag);
        // From page 0 the sequence steps to 1, then to the new page 2, then wraps to 0.
        EXPECT_EQ(pages.first(3), (std::vector<qint64>{1, 2, 0}));
        EXPECT_EQ(pages.modelPages, pages.shown);
    }

    // The user chooses the new page in the selector itself.
    QTest::keyClick(selector, Qt::Key_End);
    // End in the combo box picks its last item, the third page.
    EXPECT_EQ(w->model().currentSelectedPage(), 2);
    // That page holds only slot 8, and channel 8's tile is expected to be shown there.
    EXPECT_FALSE(w->tileOfChannel(8)->view()->isHidden());

    // The permission withdrawn again while its page is shown: the page goes
    // and the selector shows the page the selection moved to.
    server->channelAt(3)->setMMonitorPermission(false);
    w->channelChanges().notifyChannelAuthenChanged(3, server);
    // Back to eight tiles and two pages.
    EXPECT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->currentIndex(), w->model().currentSelectedPage());
    // The selection was on page 2, which no longer exists, so it is expected on page 1, the last
    // page left.
    EXPECT_EQ(w->model().currentSelectedPage(), 1);
}

TEST(Toolbar, IntervalFieldIsClampedWhenTypingEndsAndOKTakesTheNewInterval)
{
    WindowFixture w(serverWithChannels(10, true));
    QLineEdit *field = w->sheets().tfInterval;
    EXPECT_EQ(field->text(), QStringLiteral("5"));
    EXPECT_EQ(w->sequence().settingsTimerInterval(), 5);
    // Typed as it stands; clamped to 3..9999 once the field is left.
    // Keys that are not digits are refused as they are typed.
    struct Case {
        // What is typed, what the field shows while typing, and what it shows after focus leaves.
        const char *typed, *shown, *left;
    } cases[] = {{"1", "1", "3"},          {"", "", "3"},          {"10000", "10000", "9999"},
                 {"10", "10", "10"},       {"15", "15", "15"},     {"120", "120", "120"},
                 {"42", "42", "42"},       {"3", "3", "3"},        {"9999", "9999", "9999"},
                 {"99999999999999999999", "99999999999999999999", "9999"},
                 {"-7", "7", "7"},         {"1e3", "13", "13"},    {" 12 ", "12", "12"}};
    // Opens the interval sheet once; every case reuses its field.
    click(*w, kSequentialSettingTag);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        typeInterval(*w, QLatin1String(c.typed));
        EXPECT_EQ(field->text(), QLatin1String(c.shown));
        leaveIntervalField(*w);
        EXPECT_EQ(field->text(), QLatin1String(c.left));
        // The interval picker's year carries the same number; for example, leaving after "10000"
        // gives year 9999.
        EXPECT_EQ(w->sheets().pickerInterval->date().year(), QString::fromLatin1(c.left).toInt());
    }

    // Cancel keeps the interval; OK takes it and a running sequence goes on
    // at the new pace.
    typeInterval(*w, QStringLiteral("7"));
    // Cancel drops the typed 7, and the interval stays 5.
    w->sequence().btnIntervalCancelClicked();
    EXPECT_EQ(w->sequence().settingsTimerInterval(), 5);
    w->sequence().setSequentialSecond(10ms);
    // Ten channels at four per page give three pages for the running sequence.
    click(*w, 4);
    click(*w, kSequentialEnableTag);
    // The sheet is opened while sequencing runs, so OK must not stop it.
    click(*w, kSequentialSettingTag);
    typeInterval(*w, QStringLiteral("4"));
    w->sequence().btnIntervalOKClicked();
    EXPECT_EQ(w->sequence().settingsTimerInterval(), 4);
    EXPECT_FALSE(w->sheets().panelInterval->isVisible());
    EXPECT_TRUE(w->sequence().bIsSequentialMode());
    // With interval 4 at 10 ms a second, the first step to page 1 is due after about 40 ms.
    EXPECT_TRUE(spinUntil([&] { return w->model().currentSelectedPage() == 1; }));

    // OK straight after typing clamps too.
    click(*w, kSequentialSettingTag);
    typeInterval(*w, QStringLiteral("1"));
    w->sequence().btnIntervalOKClicked();
    // Focus never left the field, yet OK still clamps 1 up to the minimum of 3, both in the
    // setting and in the field.
    EXPECT_EQ(w->sequence().settingsTimerInterval(), 3);
    EXPECT_EQ(field->text(), QStringLiteral("3"));
}

TEST(Toolbar, SettingsOKSavesTheSixAndRefiltersAndCancelChangesNothing)
{
    auto server = serverWithChannels(6, true);
    // Channel 1 alone lacks permission, so filtering is what hides it.
    server->channelAt(1)->setMMonitorPermission(false);
    WindowFixture w(server);
    const MainWindowSheets &s = w->sheets();
    click(*w, 4);
    // Selects the slot of channel 3 so that refiltering can be seen to follow that channel.
    w->userChangedSelection(3, 3);

    click(*w, kOptionTag);
    EXPECT_TRUE(s.chbDisplayUnAuthen->isChecked());
    EXPECT_FALSE(s.chbHighlightWindow->isChecked());
    s.chbDisplayUnAuthen->setChecked(false);
    s.chbHighlightWindow->setChecked(true);
    // Cancel must not apply the unchecked box, so no filter comes into use.
    w->settings().btnSettingsCancelClicked();
    EXPECT_FALSE(w->model().bUseCahnnelFilter());
    click(*w, kOptionTag);
    EXPECT_TRUE(s.chbDisplayUnAuthen->isChecked()) << "the boxes show the settings again";

    s.chbDisplayUnAuthen->setChecked(false);
    s.chbHighlightWindow->setChecked(true);
    s.cheEnableDiskAlert->setChecked(false);
    s.chbEnableOnlyOneZoom->setChecked(true);
    // Four boxes were changed; the two keys not touched here are expected to stay true.
    w->settings().btnSettingsOKClicked();
    EXPECT_FALSE(s.panelSettings->isVisible());
    const std::pair<const char *, bool> saved[] = {
        {"notify_hard_disk_event", false},          {"notify_monitor_event", true},
        {"enable_red_alarm_frame", true},           {"show_channel_without_permission", false},
        {"show_channel_not_set", true},             {"one_channel_digital_zoom", true},
    };
    for (const auto &[key, value] : saved)
        EXPECT_EQ(w.settings->value(QString::fromLatin1(key)).toBool(), value) << key;
    // The controller's getters are expected to reflect the saved values at once.
    EXPECT_TRUE(w->settings().bEnableRedAlarmFrame());
    EXPECT_FALSE(w->settings().bNotifyHardDiskEvent());
    // With channels without permission hidden, the filtered list is now in use.
    EXPECT_TRUE(w->model().bUseCahnnelFilter());
    // Channel 3 moved up to slot 2 of the filtered list and stays selected.
    EXPECT_EQ(w->model().currentSelectedWindow(), 2);
    EXPECT_EQ(w->tileOfChannel(1)->view()->isHidden(), true);
    const ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();
    // The monitor tree lists five channels; channel 1 is dropped along with its tile.
    EXPECT_EQ(live.rowCount(live.serverIndex()), 5);
}

TEST(Toolbar, SettingsThatHideEveryChannelSelectSlotZero)
{
    // With every channel lacking permission, hiding such channels empties the list.
    WindowFixture w(serverWithChannels(4, false)); // no channel may be watched
    w->userChangedSelection(2, 2);
    click(*w, kOptionTag);
    w->sheets().chbDisplayUnAuthen->setChecked(false);
    w->settings().btnSettingsOKClicked();
    EXPECT_TRUE(w->model().pagedList().empty());
    // With the list empty, slot 2 no longer exists, so the selection goes back to slot 0 on page
    // 0.
    EXPECT_EQ(w->model().currentSelectedWindow(), 0);
    EXPECT_EQ(w->model().currentSelectedPage(), 0);
    for (qint64 ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(w->tileOfChannel(ch)->view()->isHidden()) << ch;
}

TEST(Toolbar, ResetPutsTheTilesBackInChannelOrderAndKeepsTheSelectedChannel)
{
    auto server = serverWithChannels(8, true);
    WindowFixture w(server);
    click(*w, 4);
    // Channel 5 into slot 2 (and 2 into 5), then channel 2 is hidden.
    w->userChangedSelection(2, 2);
    // model() is const here, so a const_cast is needed to swap channels 5 and 2 in place.
    ASSERT_TRUE(const_cast<MainWindowModel &>(w->model()).exchangeTiles(5, 2));
    // An empty MUMS id is what lets the option that hides such channels remove channel 2.
    server->channelAt(2)->setMUMSID(QString());
    click(*w, kOptionTag);
    w->sheets().chbDisplayUnConfigure->setChecked(false);
    w->settings().btnSettingsOKClicked();
    click(*w, kOptionTag);
    // Reset is pressed while the sheet is open and acts without OK.
    w->sheets().btnReset->click();
    EXPECT_TRUE(w->sheets().panelSettings->isVisible()) << "Reset acts at once and the sheet stays";
    // After reordering, the selected slot still holds channel 5's tile.
    EXPECT_EQ(w->tileOfChannel(w->model().pagedList()[std::size_t(w->model().currentSelectedWindow())])
                  ->mainChannel(),
              server->channelAt(5));
    EXPECT_EQ(w->views().pageSelectCombo->currentIndex(), w->model().currentSelectedPage());

    server->channelAt(2)->setMUMSID(QStringLiteral("cam-2"));
    w->sheets().chbDisplayUnConfigure->setChecked(true);
    // Channel 2 is configured again and such channels are shown, so all eight tiles return.
    w->settings().btnSettingsOKClicked();
    std::vector<qint64> windowSlots;
    for (qint64 ch = 0; ch < 8; ++ch)
        windowSlots.push_back(w->tileOfChannel(ch)->windowIndex());
    // After Reset and the refilter, channel i is expected in slot i.
    EXPECT_EQ(windowSlots, (std::vector<qint64>{0, 1, 2, 3, 4, 5, 6, 7})) << "every slot filled once";
}

TEST(Toolbar, LogoutLeavesNothingRunningAndOpensTheLoginWindowFirst)
{
    wp::test::QuickTimings quick;
    auto scenario = nlohmann::json::parse(wp::test::gridScenario(4));
    // Adds one recording on channel 2, spanning the whole of today, to the four-channel scenario.
    scenario["recordings"] = {{{"channel", 2}, {"type", "normal"}, {"days_ago", 0}, {"start", "00:00:00"},
                               {"end", "24:00:00"}}};
    wp::test::NvrSim sim(scenario.dump());
    wp::test::SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(login.ready);
    // Counts the live streams the simulator has open, so the test can wait for them to open and
    // close.
    wp::test::StreamCounts streams(sim);

    QWidget parent;
    // The settings file lives in a temporary directory removed with it.
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    Watchpost_V2AppDelegate::initUserDefault(settings);
    QPointer<QWidget> loginWindow;
    bool mainWindowOpenWhenLoginShown = false;
    KLMainWindowController::Environment environment;
    environment.settings = &settings;
    environment.alertSound = std::make_shared<wp::test::CountingAlert>();
    environment.audioDevice = std::make_shared<wp::test::FakeAudioDevice>();
    QPointer<KLWatchpostMainWindow> mainWindow;
    // The factory notes whether the main window was still showing when the login window was made,
    // and parents the login window to what it is given.
    environment.loginWindowFactory = [&](QWidget *parentWindow) {
        mainWindowOpenWhenLoginShown = mainWindow && mainWindow->isVisible();
        loginWindow = new QWidget(parentWindow, Qt::Window);
        return loginWindow.data();
    };
    auto *controller = new KLMainWindowController(login.server, &parent, environment);
    mainWindow = controller->window();
    // Closing then deletes the window, which turns the QPointer to it null.
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow->show();
    // The controller was made with new; this pointer shows when it has been deleted.
    QPointer<KLMainWindowController> alive(controller);

    click(*controller, 4);
    ASSERT_TRUE(streams.waitForOpen({0, 1, 2, 3}));
    click(*controller, kSequentialEnableTag);
    ASSERT_TRUE(controller->sequence().bIsSequentialMode());
    // A channel plays back in playback mode, where logout is asked for.
    const auto sessionStates = [&] {
        std::vector<std::string> states;
        const auto log = sim.controlGet("/sim/playback/log");
        for (const auto &session : log.at("sessions"))
            states.push_back(session.value("state", ""));
        return states;
    };
    click(*controller, kPlaybackTag);
    controller->playbackSourceListDoubleClicked(login.server->channelAt(1));
    // Waits up to 20 s for exactly one open playback session.
    ASSERT_TRUE(spinUntil([&] { return sessionStates() == std::vector<std::string>{"open"}; }, 20s))
        << sim.controlGet("/sim/playback/log").dump();

    click(*controller, kLogoutTag);
    EXPECT_TRUE(mainWindowOpenWhenLoginShown) << "the login window shows before the main window closes";
    ASSERT_TRUE(loginWindow);
    EXPECT_TRUE(loginWindow->isVisible());
    // The login window belongs to the parent the controller was given.
    EXPECT_EQ(loginWindow->parentWidget(), &parent);
    EXPECT_TRUE(spinUntil([&] { return !mainWindow && !alive; })) << "the window and its controller are gone";
    EXPECT_TRUE(streams.waitForOpen({}));
    EXPECT_TRUE(spinUntil([&] {
        const auto states = sessionStates();
        // Sessions must have been recorded, and none may still be open.
        return !states.empty() && std::count(states.begin(), states.end(), "open") == 0;
    })) << sim.controlGet("/sim/playback/log").dump();

    // Nothing asks the server anything afterwards.
    ASSERT_TRUE(spinUntil([] {
        return wp::test::SimLogin::service().isIdle();
    }));
    // Clears the log so only requests made after logout are counted.
    sim.clearLog();
    // Every timer due in the next 1.5 s has fired, and what it queued has run.
    ASSERT_TRUE(wp::test::spinUntilTimersDue(1500ms));
    ASSERT_TRUE(spinUntil([] {
        return wp::test::SimLogin::service().isIdle();
    }));
    EXPECT_TRUE(sim.requests().empty()) << sim.requests().dump();
    // If the login window is already gone, the QPointer is null and deleting it does nothing.
    delete loginWindow;
}

TEST(GridPointer, ATileDraggedOntoAnotherTradesPlacesAndAPressOffTheGridMovesNothing)
{
    WindowFixture w(serverWithChannels(4, true));
    click(*w, 4);
    QWidget *window = w->window();
    QWindow *handle = window->windowHandle();
    // QTest sends these mouse events to the native window, so one must exist.
    ASSERT_TRUE(handle);
    const auto centreOf = [&](qint64 channel) {
        const QWidget *view = w->tileOfChannel(channel)->view();
        // The centre is mapped into the top-level window's coordinates, the ones QTest uses.
        return view->mapTo(window, view->rect().center());
    };

    // From the middle of channel 0's tile to the middle of channel 3's.
    const QPoint from = centreOf(0), to = centreOf(3);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(handle, from + (to - from) * step / 4);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    QApplication::processEvents();
    EXPECT_EQ(w->tileOfChannel(0)->windowIndex(), 3);
    EXPECT_EQ(w->tileOfChannel(3)->windowIndex(), 0);
    // The tile that moved stays selected, now in slot 3.
    EXPECT_EQ(w->model().currentSelectedWindow(), 3) << "the moved tile is selected in its new place";
    // Once the button is released, the gesture mode is expected to be back at 0.
    EXPECT_EQ(w->gestures().mouseActionMode(), 0);

    // A press on the toolbar's background, then a drag across the grid.
    const QPoint toolbar(900, 20);
    // Guards the premise: this point must land on the toolbar itself, not on a tile.
    ASSERT_EQ(window->childAt(toolbar), w->views().upToolBar);
    QTest::mousePress(handle, Qt::LeftButton, {}, toolbar);
    QTest::mouseMove(handle, centreOf(1));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, centreOf(2));
    QApplication::processEvents();
    for (qint64 ch : {1, 2})
        EXPECT_EQ(w->tileOfChannel(ch)->windowIndex(), ch) << ch;
    EXPECT_EQ(w->gestures().mouseActionMode(), 0);
}
