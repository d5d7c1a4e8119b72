// The channel trees: their rows, row menus and web pages, the removal
// question and the row drag onto the grid.
#include "mainwindow/KLMainWindowController.h"

#include "common/QtCoordinates.h"
#include "common/RemoveCameraQuestion.h"
#include "core/KLLog.h"
#include "dataservice/KLDataService.h"
#include "dataservice/KLURLOpener.h"
#include "mainwindow/KLWatchpostMainWindow.h"
#include "records/KLNVRChannel.h"
#include "records/KLNVRServer.h"
#include "tile/KLTilePopover.h"
#include "tile/KLVideoViewController.h"
#include "tree/ChannelTreeBadgeDelegate.h"
#include "tree/ChannelTreeModel.h"
#include "tree/ChannelTreePopovers.h"
#include "tree/ServerWebPages.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>

using namespace wp::ui;

namespace {

// The same style sheet is applied to both trees.
const char kTreeStyle[] = R"(
QTreeView { background: #2a2f35; color: #e6e9ed; border: none; outline: 0; show-decoration-selected: 1; }
QTreeView::item { padding: 2px 4px; }
QTreeView::item:hover { background: #3a4048; }
QTreeView::item:selected { background: #2d8cf0; color: #ffffff; }
)";

// The row as the tree numbers it with everything expanded: the group 0, the
// server 1, the listed channels from 2.
qint64 outlineRow(const ChannelTreeModel &model, const QModelIndex &index)
{
    // The outline numbering assumes that every node is expanded, which reloadSourceList ensures.
    switch (model.kind(index)) {
    case ChannelTreeModel::Kind::Group: return 0;
    case ChannelTreeModel::Kind::Server: return 1;
    case ChannelTreeModel::Kind::Channel: return index.row() + 2;
    case ChannelTreeModel::Kind::None: break;
    }
    // A return of -1 marks an index of no kind. Callers skip it, or ignore it as a row of 1 or
    // less.
    return -1;
}

} // namespace

void KLMainWindowController::initSourceLists()
{
    dummyRoot_ = tr("All cameras");
    // Both models read their rows from this controller. The bool marks the playback tree.
    monitorTreeModel_ = new ChannelTreeModel(*this, false, this);
    playbackTreeModel_ = new ChannelTreeModel(*this, true, this);
    const std::pair<KLSourceListView *, ChannelTreeModel *> trees[] = {
        {views_.monitorSourceList, monitorTreeModel_}, {views_.playbackSourceList, playbackTreeModel_}};
    for (const auto &[tree, model] : trees) {
        tree->setModel(model);
        tree->setItemDelegate(new ChannelTreeBadgeDelegate(tree));
        tree->setDelegate(this);
        tree->setIconSize(QSize(16, 16));
        tree->setIndentation(14);
        tree->setStyleSheet(QString::fromLatin1(kTreeStyle));
        reloadSourceList(tree);
    }
    connect(views_.monitorSourceList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        monitorSourceListDoubleClicked(outlineRow(*monitorTreeModel_, index));
    });
    connect(views_.playbackSourceList, &QAbstractItemView::doubleClicked, this, [this] {
        // A channel is passed only when exactly one row is selected; otherwise the handler gets
        // nullptr.
        const QModelIndexList selected = views_.playbackSourceList->selectionModel()->selectedRows();
        playbackSourceListDoubleClicked(selected.size() == 1 ? playbackTreeModel_->channel(selected.first())
                                                             : nullptr);
    });

    treePopovers_ = new ChannelTreePopovers(window_);
    using P = ChannelTreePopovers;
    using C = KLMainWindowController;
    // Each popover button is tied to its member slot, and the loop below connects them.
    const std::pair<P::Button, void (C::*)()> actions[] = {
        {P::ConnectBtn, &C::connectMenuItemClicked},
        {P::ServerSettingsBtn, &C::serverSettingsMenuItemClicked},
        {P::SettingBtn, &C::settingMenuItemClicked},
        {P::VaultdeskBtn, &C::vaultdeskMenuItemClicked},
        {P::FTPBtn, &C::ftpMenuItemClicked},
        {P::FileExplorerBtn, &C::fileExplorerMenuItemClicked},
        {P::SetCameraBtn, &C::setCameraMenuItemClicked},
        {P::RemoveCameraBtn, &C::removeCameraMenuItemClicked},
        {P::AddCameraBtn, &C::addCameraMenuItemClicked},
    };
    for (const auto &[button, action] : actions)
        connect(treePopovers_->button(button), &QPushButton::clicked, this, action);
}

void KLMainWindowController::reloadSourceList(KLSourceListView *sourceList)
{
    if (auto *model = qobject_cast<ChannelTreeModel *>(sourceList->model()))
        model->reload();
    // Expanding every node keeps the tree matching outlineRow's numbering.
    sourceList->expandAll();
}

KLSourceListView *KLMainWindowController::currentSourceList() const
{
    return bIsMonitoring_ ? views_.monitorSourceList : views_.playbackSourceList;
}

// --- ChannelTreeSource ---

qint64 KLMainWindowController::numberOfListedChannels() const
{
    // Without a filter, every channel is listed. With one, monitoring lists the filtered view and
    // playback lists the model's playback channels.
    if (!model_.bUseCahnnelFilter())
        return channelCount();
    return bIsMonitoring_ ? qint64(model_.filteredViewArray().size()) : model_.getPlaybackChannelCount();
}

// A row maps in one of three ways: straight to the server's channel, through the playback index,
// or through a search of the filtered view for the tile whose filtered index equals the row. The
// result is null when there is no server or no match.
std::shared_ptr<KLNVRChannel> KLMainWindowController::listedChannel(qint64 row) const
{
    if (!mainServer_)
        return nullptr;
    if (!model_.bUseCahnnelFilter())
        return mainServer_->channelAt(row);
    if (!bIsMonitoring_) {
        const auto channel = model_.getPlaybackChannelAtIndex(row);
        return channel ? mainServer_->channelAt(*channel) : nullptr;
    }
    for (const std::int64_t channelIndex : model_.filteredViewArray()) {
        if (model_.tile(channelIndex)->filteredChannelIndex == row) {
            const KLVideoViewController *tile = tileOfChannel(channelIndex);
            return tile ? tile->mainChannel() : nullptr;
        }
    }
    return nullptr;
}

qint64 KLMainWindowController::numberOfListedEvents() const
{
    return logEventArray_.count();
}

// --- Row menus ---

void KLMainWindowController::menuForEvent(KLSourceListView *sourceList, const QModelIndex &index)
{
    const auto *model = qobject_cast<const ChannelTreeModel *>(sourceList->model());
    if (!model)
        return;
    // Only server and channel rows get a menu; other kinds return without one.
    ChannelTreePopovers::Popover popover;
    switch (model->kind(index)) {
    case ChannelTreeModel::Kind::Server: popover = ChannelTreePopovers::ServerLevel1; break;
    case ChannelTreeModel::Kind::Channel: {
        // The channel is kept in menuChannel_, because the popover's buttons act on it later.
        menuChannel_ = model->channel(index);
        if (!menuChannel_)
            return;
        popover = menuChannel_->isSettingAble() ? ChannelTreePopovers::Camera : ChannelTreePopovers::EmptyCamera;
        break;
    }
    default: return;
    }
    const QRect cell = sourceList->visualRect(index);
    // The anchor is the row's cell in global coordinates, so the popover opens beside the row.
    const QRect anchor(sourceList->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    treePopovers_->showBeside(popover, anchor);
}

void KLMainWindowController::connectMenuItemClicked()
{
    const QPushButton *connectButton = treePopovers_->button(ChannelTreePopovers::ConnectBtn);
    // The anchor is read from the Connect button while its popover is still open, and the first
    // level closes only afterwards.
    treePopovers_->showBeside(ChannelTreePopovers::ServerLevel2,
                              QRect(connectButton->mapToGlobal(QPoint(0, 0)), connectButton->size()));
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
}

void KLMainWindowController::openServerPage(ServerPage page)
{
    if (!mainServer_)
        return;
    // A random number goes into the page URL. The URL opens only when it is valid and has a host.
    const QUrl url = serverPageUrl(page, *mainServer_, QRandomGenerator::global()->generate());
    if (url.isValid() && !url.host().isEmpty())
        KLURLOpener::open(url);
}

void KLMainWindowController::serverSettingsMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::ServerSettings);
}

void KLMainWindowController::settingMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::Settings);
}

void KLMainWindowController::vaultdeskMenuItemClicked()
{
    // Items on the second-level popover close both levels.
    treePopovers_->close(ChannelTreePopovers::ServerLevel2);
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::Vaultdesk);
}

void KLMainWindowController::ftpMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel2);
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::Ftp);
}

void KLMainWindowController::fileExplorerMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel2);
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::FileExplorer);
}

void KLMainWindowController::setCameraMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::Camera);
    // The channel is copied so that the steps below use one value. Both the channel's server and
    // the main server are required.
    const auto channel = menuChannel_;
    const auto server = channel ? channel->mServer() : nullptr;
    if (!server || !mainServer_)
        return;
    // With an Orvo main server, the service edits the camera; otherwise the camera's settings page
    // opens.
    if (mainServer_->isOrvo()) {
        service_.editNVRCameraServer(qint32(channel->mSortOrder()), server);
        return;
    }
    const QUrl url = treeCameraSettingsUrl(*server, channel->mSortOrder());
    if (url.isValid() && !url.host().isEmpty())
        KLURLOpener::open(url);
}

void KLMainWindowController::addCameraMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::EmptyCamera);
    const auto channel = menuChannel_;
    if (const auto server = channel ? channel->mServer() : nullptr)
        service_.addNVRCameraServer(qint32(channel->mSortOrder()), server);
}

void KLMainWindowController::removeCameraMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::Camera);
    if (!menuChannel_ || !menuChannel_->mServer())
        return;
    // The channel is kept until the question ends, because alertEnded acts on removeChannel_. Any
    // earlier question is deleted first.
    removeChannel_ = menuChannel_;
    delete removeAlert_;
    auto *alert = wp::ui::makeRemoveCameraQuestion(
        window_, this, [this](bool yes) { alertEnded(yes ? kAlertAlternateReturn : kAlertDefaultReturn); });
    alert->setObjectName(QStringLiteral("removeCameraAlert"));
    removeAlert_ = alert;
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

QMessageBox *KLMainWindowController::removeAlert() const
{
    return removeAlert_;
}

void KLMainWindowController::alertEnded(qint64 code)
{
    // The channel is taken out and cleared, so each question removes at most once.
    const auto channel = std::move(removeChannel_);
    removeChannel_.reset();
    if (code != kAlertAlternateReturn || !channel)
        return;
    if (const auto server = channel->mServer())
        service_.removeNVRCameraServer(qint32(channel->mSortOrder()), server);
}

// --- Row drag ---

bool KLMainWindowController::draggingSessionWillBegin(KLSourceListView *sourceList, const QModelIndexList &items)
{
    const auto *model = qobject_cast<const ChannelTreeModel *>(sourceList->model());
    const auto channel = model && !items.isEmpty() ? model->channel(items.first()) : nullptr;
    // Only the first selected item counts, and only a list with tag 0 starts a grid drag.
    if (!channel || sourceList->tag() != 0)
        return false;
    return gestures_.beginRowDrag(channel->mSortOrder());
}

void KLMainWindowController::draggingSessionEnded(KLSourceListView *, const QPoint &screenPoint)
{
    // The screen point is brought into window coordinates and flipped, like the pointer filter's
    // points.
    const QPointF inWindow = window_->mapFromGlobal(QPointF(screenPoint));
    gestures_.endRowDrag(toBottomLeft(inWindow, window_->height()));
}

void KLMainWindowController::sourceListDeleteKeyPressedOnRows(KLSourceListView *sourceList,
                                                              const QModelIndexList &rows)
{
    const auto *model = qobject_cast<const ChannelTreeModel *>(sourceList->model());
    if (!model)
        return;
    // Only the rows' outline numbers are logged. Rows of no kind are skipped.
    QStringList numbers;
    for (const QModelIndex &index : rows) {
        if (const qint64 row = outlineRow(*model, index); row >= 0)
            numbers << QString::number(row);
    }
    KLLog(QStringLiteral("Delete key pressed on rows %1").arg(numbers.join(QStringLiteral(", "))));
}
