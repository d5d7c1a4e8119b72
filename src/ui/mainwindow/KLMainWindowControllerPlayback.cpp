// Playback mode as the window sees it: the toolbar's mode switch and the
// trees' double-clicks; the panel itself is PlaybackPanelController.
#include "ui/mainwindow/KLMainWindowController.h"

#include "ui/playback/PlaybackPanelController.h"
#include "ui/tree/ChannelTreesController.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QComboBox>

using namespace wp::ui;

// The list gathers the monitor-only toolbar items: the first separator, the layout buttons for 1
// to 16 tiles, the page selector, the sequential buttons, the option button and the other
// separators. Entries that come back null are skipped.
void KLMainWindowController::setMonitorToolbarItemsHidden(bool hidden)
{
    std::vector<QWidget *> items{views_.line1Btn};
    for (qint64 layout : {1, 4, 6, 8, 9, 10, 12, 16})
        items.push_back(toolbarButton(layout));
    items.insert(items.end(), {views_.line2Btn, views_.pageSelectCombo, toolbarButton(kSequentialEnableTag),
                               toolbarButton(kSequentialSettingTag), views_.line3Btn, toolbarButton(kOptionTag)});
    for (QWidget *item : items)
        if (item)
            item->setHidden(hidden);
}

void KLMainWindowController::playbackBtnClicked()
{
    // The flag is set first, so that reloadTrees and the panel see playback mode.
    bIsMonitoring_ = false;
    toolbarButton(kMonitorTag)->changeButtonStateTo(0);
    toolbarButton(kPlaybackTag)->changeButtonStateTo(3);
    setMonitorToolbarItemsHidden(true);
    views_.playbackView->show();
    views_.monitorView->hide();
    reloadTrees(Trees::Playback);
    playbackPanel_->enterPlaybackMode();
}

// The flag is set before both reloads. The playback tree is reloaded again after backToMonitor, so
// it reflects monitoring mode.
void KLMainWindowController::monitorBtnClicked()
{
    bIsMonitoring_ = true;
    toolbarButton(kMonitorTag)->changeButtonStateTo(3);
    toolbarButton(kPlaybackTag)->changeButtonStateTo(0);
    setMonitorToolbarItemsHidden(false);
    views_.playbackView->hide();
    views_.monitorView->show();
    reloadTrees(Trees::Monitor);
    playbackPanel_->backToMonitor();
    reloadTrees(Trees::Playback);
}

void KLMainWindowController::namePlaybackChannelInTree()
{
    // The playback tree lists its channels in playback mode only. A channel
    // it no longer lists there (its right or camera went) is let go of: the
    // panel holds nothing the tree cannot name.
    if (!bIsMonitoring_ && playbackPanel_ &&
        !trees_->keepPlaybackChannelSelected(playbackPanel_->currentPlaybackChannel()))
        playbackPanel_->releasePlaybackChannel();
}

void KLMainWindowController::playbackSourceListDoubleClicked(const std::shared_ptr<KLNVRChannel> &channel)
{
    playbackPanel_->playbackSourceListDoubleClicked(channel);
}

// Rows 0 and 1 are the group and the server, and a row of -1 means no item; all of these are
// ignored. A channel's row is its index plus 2.
void KLMainWindowController::monitorSourceListDoubleClicked(qint64 selectedRow)
{
    if (selectedRow <= 1)
        return;
    const bool filtered = model_.bUseCahnnelFilter();
    qint64 slot = selectedRow - 2;
    for (const std::int64_t channelIndex : model_.pagedList()) {
        const auto tile = model_.tile(channelIndex);
        // In filter mode, the filtered channel index is compared; otherwise the plain index is.
        if (!tile || (filtered ? tile->filteredChannelIndex : tile->channelIndex) + 2 != selectedRow)
            continue;
        // A tile starts only when it has monitor permission and is shown. It is still paged to
        // either way.
        if (channelAccess(channelIndex).mMonitorPermission && isTileShown(channelIndex))
            startTile(channelIndex);
        // If no tile matches, slot stays at row minus 2.
        slot = filtered ? tile->filteredIndex : tile->windowIndex;
        break;
    }
    const qint64 layout = model_.currentLayoutNumber();
    // For example, slot 9 with layout 4 goes to page 2, position 1.
    changeMonitorViewContentToPage(slot / layout, slot % layout);
}

void KLMainWindowController::notifyToogleFullScreen(bool isFullScreen)
{
    // Full-screen changes reach the playback panel only in playback mode.
    if (!bIsMonitoring_)
        playbackPanel_->notifyToogleFullScreen(isFullScreen);
}

void KLMainWindowController::changePlaybackAudioStatus(bool enable)
{
    playbackPanel_->changePlaybackAudioStatus(enable);
}

double KLMainWindowController::playbackDividerPosition() const
{
    return fullScreen_.remembered(WindowMode::Playback).dividerPosition;
}
