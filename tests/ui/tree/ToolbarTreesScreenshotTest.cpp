// Pictures of the toolbar's sheets and the channel trees with their menus,
// for the eye (and the README): written under the build's screenshot folder.
#include "DemoScreenshotSupport.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "ui/mainwindow/MainWindowSettingsController.h"
#include "ui/mainwindow/MainWindowSheets.h"
#include "ui/mainwindow/SequentialPagingController.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/tile/KLTilePopover.h"
#include "ui/tree/ChannelTreeModel.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/tree/ChannelTreePopovers.h"
#include "ui/tree/KLSourceListView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPainter>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wp::test;
using namespace wp::ui;

namespace {

// The window with the given top-level windows (a sheet, a popover) drawn
// over it where they stand on the screen.
QImage composite(QWidget *window, std::initializer_list<QWidget *> above)
{
    QImage picture = window->grab().toImage();
    QPainter painter(&picture);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (QWidget *top : above)
        if (top && top->isVisible())
            painter.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - origin, top->grab());
    return picture;
}

// The program's name and version for the about sheet, while the test runs.
class ProgramName {
public:
    ProgramName()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Watchpost"));
        QCoreApplication::setApplicationVersion(QStringLiteral(WP_VERSION));
    }
    ~ProgramName()
    {
        QCoreApplication::setApplicationName(name_);
        QCoreApplication::setApplicationVersion(version_);
    }
    ProgramName(const ProgramName &) = delete;
    ProgramName &operator=(const ProgramName &) = delete;

private:
    const QString name_ = QCoreApplication::applicationName();
    const QString version_ = QCoreApplication::applicationVersion();
};

// A sheet hangs from the top of the window, centred.
void placeAsSheet(QWidget *window, QDialog *sheet)
{
    sheet->adjustSize();
    sheet->move(window->mapToGlobal(QPoint((window->width() - sheet->width()) / 2, 40)));
}

} // namespace

TEST(ToolbarTreesScreenshot, SheetsAndTreeMenus)
{
    const QuickTimings quick;
    const ProgramName program;
    NvrSim sim(quietDemoScenario());
    SimLogin login(sim, QStringLiteral("admin"), QStringLiteral("admin-demo"));
    ASSERT_TRUE(login.ready);
    WindowFixture w(login.server);
    QWidget *window = w->window();
    window->move(0, 0);
    w->switchToLayout(4);
    ASSERT_TRUE(spinUntil([&] { return picturesShown(*w); }, 30s));

    const MainWindowSheets &s = w->sheets();
    w->customBtnClickedInside(w->toolbarButton(kSequentialSettingTag));
    placeAsSheet(window, s.panelInterval);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(s.panelInterval->grab().toImage(), "sheet-sequential-interval");
    w->sequence().btnIntervalCancelClicked();

    w->customBtnClickedInside(w->toolbarButton(kOptionTag));
    placeAsSheet(window, s.panelSettings);
    s.tabSettings->setCurrentWidget(s.itemGeneral);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(s.panelSettings->grab().toImage(), "sheet-settings-general");
    saveScreenshotPicture(composite(window, {s.panelSettings}), "main-window-settings");
    s.tabSettings->setCurrentWidget(s.itemVideo);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(s.panelSettings->grab().toImage(), "sheet-settings-video");
    w->settings().btnSettingsCancelClicked();

    w->customBtnClickedInside(w->toolbarButton(kAboutTag));
    placeAsSheet(window, s.panelAbout);
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(s.panelAbout->grab().toImage(), "sheet-about");
    w->btnAboutCloseClicked();

    // The tree menus, each beside its row.
    KLSourceListView *tree = w->views().monitorSourceList;
    const ChannelTreeModel &live = *w->channelTrees().monitorTreeModel();
    const QModelIndex server = live.serverIndex();
    ASSERT_GT(live.rowCount(server), 0);
    QModelIndex cameraRow, emptyRow;
    for (int row = 0; row < live.rowCount(server); ++row) {
        const auto channel = live.channel(live.index(row, 0, server));
        QModelIndex &slot = channel && channel->isSettingAble() ? cameraRow : emptyRow;
        if (!slot.isValid())
            slot = live.index(row, 0, server);
    }
    ChannelTreePopovers &popovers = *w->channelTrees().treePopovers();
    const auto menuOf = [&](const QModelIndex &row) {
        emit tree->customContextMenuRequested(tree->visualRect(row).center());
        EXPECT_TRUE(spinUntilQueuedWorkRan());
    };

    menuOf(server);
    saveScreenshotPicture(composite(window, {popovers.popover(ChannelTreePopovers::ServerLevel1)}), "tree-server-menu");
    popovers.button(ChannelTreePopovers::ConnectBtn)->click();
    ASSERT_TRUE(spinUntil([&] { return popovers.popover(ChannelTreePopovers::ServerLevel2)->isVisible(); }));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    saveScreenshotPicture(composite(window, {popovers.popover(ChannelTreePopovers::ServerLevel2)}),
                          "tree-connect-menu");
    popovers.close(ChannelTreePopovers::ServerLevel2);

    ASSERT_TRUE(cameraRow.isValid());
    menuOf(cameraRow);
    saveScreenshotPicture(composite(window, {popovers.popover(ChannelTreePopovers::Camera)}), "tree-camera-menu");
    popovers.close(ChannelTreePopovers::Camera);

    if (emptyRow.isValid()) {
        menuOf(emptyRow);
        saveScreenshotPicture(composite(window, {popovers.popover(ChannelTreePopovers::EmptyCamera)}),
                              "tree-empty-camera-menu");
        popovers.close(ChannelTreePopovers::EmptyCamera);
    }
}
