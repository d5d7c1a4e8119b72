// The in-window full-screen state, the Escape key and resizing.
#include "ui/mainwindow/KLMainWindowController.h"

#include "ui/common/QtCoordinates.h"
#include "ui/mainwindow/EventLogController.h"
#include "ui/mainwindow/KLWatchpostMainWindow.h"
#include "ui/mainwindow/ToolbarButtons.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QComboBox>
#include <QPushButton>
#include <QSplitter>

#include <numeric>

using namespace wp::ui;

void KLMainWindowController::switchFullScreenState()
{
    // The mode picks the shown section: the live view and its splitter while monitoring, otherwise
    // the playback view and its splitter.
    const WindowMode mode = bIsMonitoring_ ? WindowMode::Live : WindowMode::Playback;
    QWidget *view = bIsMonitoring_ ? views_.monitorView : views_.playbackView;
    QSplitter *splitter = bIsMonitoring_ ? views_.monitorSpliter : views_.playbackSpliter;
    const Size content{double(views_.mainView->width()), double(views_.mainView->height())};
    // FullScreenState receives the view's frame, the tree pane width, the main view's size and
    // whether the window itself is full screen, and returns the view frame and divider position to
    // apply.
    const auto placement = fullScreen_.switchFullScreenState(mode, frameOf(view), treePaneWidth(splitter), content,
                                                             window_->isFullScreen());
    setFrame(view, placement.viewFrame);
    setDividerPosition(splitter, placement.dividerPosition);
    // This reads the state after the switch, so entering hides the toolbar items and leaving shows
    // them.
    hideForFullScreen(fullScreen_.bIsFullScreen());
}

void KLMainWindowController::hideForFullScreen(bool hidden)
{
    std::vector<QWidget *> followers{views_.upToolBar, toolbarButton(kMonitorTag), toolbarButton(kPlaybackTag),
                                     toolbarButton(kFullScreenTag)};
    // The live-only items join the list only while monitoring; in playback they keep their current
    // visibility.
    if (bIsMonitoring_) {
        followers.push_back(views_.line1Btn);
        // The layout buttons' tags are the layout values themselves, 1 to 16.
        for (qint64 layout : {1, 4, 6, 8, 9, 10, 12, 16})
            followers.push_back(toolbarButton(layout));
        followers.insert(followers.end(), {views_.line2Btn, views_.pageSelectCombo,
                                           toolbarButton(kSequentialEnableTag), toolbarButton(kSequentialSettingTag),
                                           views_.line3Btn, toolbarButton(kOptionTag)});
    }
    for (QWidget *widget : followers)
        widget->setHidden(hidden);
    // The event log is told of the change between the two groups; the separator, about and logout
    // buttons after it follow in both modes.
    eventLog_->fullScreenChanged();
    for (QWidget *widget : {views_.line4Btn, static_cast<QWidget *>(toolbarButton(kAboutTag)),
                            static_cast<QWidget *>(toolbarButton(kLogoutTag))})
        widget->setHidden(hidden);
}

// Escape does nothing outside full screen.
void KLMainWindowController::cancelOperation()
{
    if (!fullScreen_.bIsFullScreen())
        return;
    switchFullScreenState();
    // Leaving full screen changes the view's frame, so the current page's tiles or the playback
    // tile are placed again.
    if (bIsMonitoring_)
        model_.relayoutCurrentPage();
    else
        layoutPlaybackTile();
}

void KLMainWindowController::viewIsResizing()
{
    const Size content{double(views_.mainView->width()), double(views_.mainView->height())};
    // FullScreenState is updated with the new size before the toolbar buttons and grid background
    // are placed.
    fullScreen_.viewIsResizing(content, MainWindowViews::kToolbarHeight, window_->isFullScreen());
    placeToolbarButtons();
    const QWidget *grid = views_.monitorContainer;
    // The grid's background covers the whole monitor container from its origin.
    setFrame(views_.btnMonitorBackground, {0, 0, double(grid->width()), double(grid->height())});
    // The tiles keep their fractional places in the grid.
    model_.relayoutShownPage();
}

double KLMainWindowController::treePaneWidth(const QSplitter *splitter) const
{
    // The tree is the splitter's first pane; value(0) gives 0 when the splitter has no panes.
    return splitter->sizes().value(0);
}

void KLMainWindowController::setDividerPosition(QSplitter *splitter, double position)
{
    const QList<int> sizes = splitter->sizes();
    // The splitter's total is kept: with panes 200 and 800 and position 300, the sizes become 300
    // and 700; a position past the total leaves the grid pane 0.
    const int total = std::accumulate(sizes.cbegin(), sizes.cend(), 0);
    const int tree = int(position);
    splitter->setSizes({tree, std::max(0, total - tree)});
}

void KLMainWindowController::splitViewDidResizeSubviews()
{
    const WindowMode mode = bIsMonitoring_ ? WindowMode::Live : WindowMode::Playback;
    // The shown section's current tree width is passed on after its splitter resized its panes.
    fullScreen_.splitViewDidResizeSubviews(
        mode, treePaneWidth(bIsMonitoring_ ? views_.monitorSpliter : views_.playbackSpliter));
}
