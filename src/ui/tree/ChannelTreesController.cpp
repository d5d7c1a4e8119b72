// The channel trees: their rows, row menus and web pages, the removal
// question and the row drag onto the grid.
#include "ui/tree/ChannelTreesController.h"

#include "ui/common/QtCoordinates.h"
#include "ui/common/RemoveCameraQuestion.h"
#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/dataservice/KLDataService.h"
#include "service/dataservice/KLURLOpener.h"
#include "ui/mainwindow/MainWindowModel.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "ui/tile/KLTilePopover.h"
#include "ui/tree/ChannelTreeBadgeDelegate.h"
#include "ui/tree/ChannelTreeModel.h"
#include "ui/tree/ChannelTreePopovers.h"
#include "ui/tree/ChannelTreesHost.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QRandomGenerator>

#include <utility>

using namespace wp::ui;

namespace {

// One style sheet shared by both trees.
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
    // This numbering holds only with every row expanded, which reloadSourceList ensures. For
    // example, channel row 3 is outline row 5, and an index of no kind gives -1.
    switch (model.kind(index)) {
    case ChannelTreeModel::Kind::Group: return 0;
    case ChannelTreeModel::Kind::Server: return 1;
    case ChannelTreeModel::Kind::Channel: return index.row() + 2;
    case ChannelTreeModel::Kind::None: break;
    }
    return -1;
}

} // namespace

ChannelTreesController::ChannelTreesController(std::shared_ptr<KLNVRServer> server, KLDataService &service,
                                               const MainWindowModel &model, ChannelTreesHost &host, QWidget *window,
                                               KLSourceListView *monitorSourceList,
                                               KLSourceListView *playbackSourceList)
    : mainServer_(std::move(server)), service_(service), model_(model), host_(host), window_(window),
      monitorSourceList_(monitorSourceList), playbackSourceList_(playbackSourceList)
{
}

ChannelTreesController::~ChannelTreesController() = default;

void ChannelTreesController::initSourceLists()
{
    // Set before the models are filled, since the group row's text is read from here through the
    // source.
    dummyRoot_ = tr("All cameras");
    // Both models read from this controller as their ChannelTreeSource; the live one is built with
    // isPlaybackTree false, the playback one with true.
    monitorTreeModel_ = new ChannelTreeModel(*this, false, this);
    playbackTreeModel_ = new ChannelTreeModel(*this, true, this);
    const std::pair<KLSourceListView *, ChannelTreeModel *> trees[] = {
        {monitorSourceList_, monitorTreeModel_}, {playbackSourceList_, playbackTreeModel_}};
    for (const auto &[tree, model] : trees) {
        tree->setModel(model);
        tree->setItemDelegate(new ChannelTreeBadgeDelegate(tree));
        // Routes the view's menu, drag and delete-key events to this controller.
        tree->setDelegate(this);
        tree->setIconSize(QSize(16, 16));
        tree->setIndentation(14);
        tree->setStyleSheet(QString::fromLatin1(kTreeStyle));
        // Fills the model and expands every row.
        reloadSourceList(tree);
    }
    connect(monitorSourceList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The live tree passes the clicked row as an outline number, for example channel row 0 as
        // 2.
        emit monitorSourceListDoubleClicked(outlineRow(*monitorTreeModel_, index));
    });
    // The playback tree ignores the clicked index and uses the selection, passing null unless
    // exactly one row is selected.
    connect(playbackSourceList_, &QAbstractItemView::doubleClicked, this, [this] {
        const QModelIndexList selected = playbackSourceList_->selectionModel()->selectedRows();
        emit playbackSourceListDoubleClicked(selected.size() == 1 ? playbackTreeModel_->channel(selected.first())
                                                                  : nullptr);
    });

    // The popovers are parented to the window and must exist before their buttons are connected
    // and titled.
    treePopovers_ = new ChannelTreePopovers(window_);
    using P = ChannelTreePopovers;
    using C = ChannelTreesController;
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
    // Each button is wired to its slot through the table; the titles are set afterwards by
    // initButtonMenus.
    for (const auto &[button, action] : actions)
        connect(treePopovers_->button(button), &QPushButton::clicked, this, action);
    initButtonMenus();
}

void ChannelTreesController::initButtonMenus()
{
    using P = ChannelTreePopovers;
    const std::pair<P::Button, QString> titles[] = {
        {P::SetCameraBtn, tr("Camera configure")},     {P::RemoveCameraBtn, tr("Remove")},
        {P::AddCameraBtn, tr("Add")},                  {P::ConnectBtn, tr("Connect")},
        {P::ServerSettingsBtn, tr("Server Settings")}, {P::SettingBtn, tr("Settings")},
        {P::VaultdeskBtn, tr("Open in Vaultdesk")},    {P::FTPBtn, tr("Connect via FTP")},
        {P::FileExplorerBtn, tr("Open in File Explorer")},
    };
    for (const auto &[button, title] : titles)
        treePopovers_->button(button)->setText(title);
}

void ChannelTreesController::reloadSourceList(KLSourceListView *sourceList)
{
    // Only models of this type are reloaded, but expandAll always runs, so rows rebuilt by a reset
    // come back expanded and outlineRow's numbering stays right.
    if (auto *model = qobject_cast<ChannelTreeModel *>(sourceList->model()))
        model->reload();
    sourceList->expandAll();
}

void ChannelTreesController::selectPlaybackChannel(const std::shared_ptr<KLNVRChannel> &channel)
{
    QItemSelectionModel *selection = playbackSourceList_->selectionModel();
    // A null channel, or one this tree does not list, clears the selection.
    const QModelIndex row = channel ? playbackTreeModel_->channelIndex(channel->mSortOrder()) : QModelIndex();
    if (row.isValid())
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clear();
}

bool ChannelTreesController::keepPlaybackChannelSelected(const std::shared_ptr<KLNVRChannel> &channel)
{
    // Without a channel there is nothing to keep, so the tree still counts as consistent.
    if (!channel)
        return true;
    const QModelIndex row = playbackTreeModel_->channelIndex(channel->mSortOrder());
    if (!row.isValid())
        return false;
    // Reselects only when nothing is selected, so a selection that survived an unchanged reload is
    // left alone.
    if (!playbackSourceList_->selectionModel()->hasSelection())
        selectPlaybackChannel(channel);
    return true;
}

// --- ChannelTreeSource ---

qint64 ChannelTreesController::numberOfListedChannels() const
{
    // Without the channel filter, every channel of the server is listed by its index.
    if (!model_.bUseCahnnelFilter())
        return mainServer_ ? mainServer_->channelCount() : 0;
    // With the filter, the live mode lists the filtered tiles and playback lists its own channel
    // count.
    return host_.isLiveMode() ? qint64(model_.filteredViewArray().size()) : model_.getPlaybackChannelCount();
}

std::shared_ptr<KLNVRChannel> ChannelTreesController::listedChannel(qint64 row) const
{
    if (!mainServer_)
        return nullptr;
    if (!model_.bUseCahnnelFilter())
        return mainServer_->channelAt(row);
    if (!host_.isLiveMode()) {
        // Playback gives an optional index on the server, and no value lists nothing at that row.
        const auto channel = model_.getPlaybackChannelAtIndex(row);
        return channel ? mainServer_->channelAt(*channel) : nullptr;
    }
    // Live mode searches the filtered tiles for the one whose filteredChannelIndex equals the row,
    // so listing n rows runs n such scans.
    for (const std::int64_t channelIndex : model_.filteredViewArray()) {
        if (model_.tile(channelIndex)->filteredChannelIndex == row)
            return host_.channelOfTile(channelIndex);
    }
    return nullptr;
}

qint64 ChannelTreesController::numberOfListedEvents() const
{
    return host_.numberOfListedEvents();
}

// --- Row menus ---

void ChannelTreesController::menuForEvent(KLSourceListView *sourceList, const QModelIndex &index)
{
    const auto *model = qobject_cast<const ChannelTreeModel *>(sourceList->model());
    if (!model)
        return;
    ChannelTreePopovers::Popover popover;
    switch (model->kind(index)) {
    case ChannelTreeModel::Kind::Server: popover = ChannelTreePopovers::ServerLevel1; break;
    case ChannelTreeModel::Kind::Channel: {
        // Kept until a menu action runs, so the action applies to this row even if the selection
        // changes meanwhile.
        menuChannel_ = model->channel(index);
        if (!menuChannel_)
            return;
        // A channel with a camera set opens the Camera menu (configure, remove); one without opens
        // EmptyCamera (add).
        popover = menuChannel_->isSettingAble() ? ChannelTreePopovers::Camera : ChannelTreePopovers::EmptyCamera;
        break;
    }
    default: return;
    }
    const QRect cell = sourceList->visualRect(index);
    // visualRect is in viewport coordinates; it is mapped to the screen because showBeside takes
    // screen coordinates.
    const QRect anchor(sourceList->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    treePopovers_->showBeside(popover, anchor);
}

void ChannelTreesController::connectMenuItemClicked()
{
    const QPushButton *connectButton = treePopovers_->button(ChannelTreePopovers::ConnectBtn);
    // Level 2 opens beside the Connect button, and level 1 closes once level 2 is shown.
    treePopovers_->showBeside(ChannelTreePopovers::ServerLevel2,
                              QRect(connectButton->mapToGlobal(QPoint(0, 0)), connectButton->size()));
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
}

void ChannelTreesController::openServerPage(ServerPage page)
{
    if (!mainServer_)
        return;
    // Each page request gets a fresh value from the global random generator. The page opens only
    // when the URL is valid and has a host.
    const QUrl url = serverPageUrl(page, *mainServer_, QRandomGenerator::global()->generate());
    if (url.isValid() && !url.host().isEmpty())
        KLURLOpener::open(url);
}

void ChannelTreesController::serverSettingsMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::ServerSettings);
}

void ChannelTreesController::settingMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::Settings);
}

void ChannelTreesController::vaultdeskMenuItemClicked()
{
    // Both server levels are closed so no menu stays open once a page is chosen.
    treePopovers_->close(ChannelTreePopovers::ServerLevel2);
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::Vaultdesk);
}

void ChannelTreesController::ftpMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel2);
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::Ftp);
}

void ChannelTreesController::fileExplorerMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::ServerLevel2);
    treePopovers_->close(ChannelTreePopovers::ServerLevel1);
    openServerPage(ServerPage::FileExplorer);
}

void ChannelTreesController::setCameraMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::Camera);
    // A local copy keeps the channel alive for the rest of this call.
    const auto channel = menuChannel_;
    const auto server = channel ? channel->mServer() : nullptr;
    if (!server || !mainServer_)
        return;
    // Orvo servers edit the camera through the data service; other servers open the camera's web
    // settings page.
    if (mainServer_->isOrvo()) {
        service_.editNVRCameraServer(qint32(channel->mSortOrder()), server);
        return;
    }
    const QUrl url = treeCameraSettingsUrl(*server, channel->mSortOrder());
    if (url.isValid() && !url.host().isEmpty())
        KLURLOpener::open(url);
}

void ChannelTreesController::addCameraMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::EmptyCamera);
    const auto channel = menuChannel_;
    // Adding needs only the channel's server and its sort order.
    if (const auto server = channel ? channel->mServer() : nullptr)
        service_.addNVRCameraServer(qint32(channel->mSortOrder()), server);
}

void ChannelTreesController::removeCameraMenuItemClicked()
{
    treePopovers_->close(ChannelTreePopovers::Camera);
    if (!menuChannel_ || !menuChannel_->mServer())
        return;
    // The lambda holds its own copy of the channel, so a menu opened on another row before the
    // answer does not change which camera is removed. The server is read again on confirmation,
    // and removal is skipped if it is gone.
    removeQuestion_.ask(window_, [this, channel = menuChannel_] {
        if (const auto server = channel->mServer())
            service_.removeNVRCameraServer(qint32(channel->mSortOrder()), server);
    });
}

// --- Row drag ---

bool ChannelTreesController::draggingSessionWillBegin(KLSourceListView *sourceList, const QModelIndexList &items)
{
    const auto *model = qobject_cast<const ChannelTreeModel *>(sourceList->model());
    const auto channel = model && !items.isEmpty() ? model->channel(items.first()) : nullptr;
    // Only a view whose tag is 0 may start a drag, and only from a channel row.
    if (!channel || sourceList->tag() != 0)
        return false;
    // The host decides whether the drag begins.
    return host_.beginRowDrag(channel->mSortOrder());
}

void ChannelTreesController::draggingSessionEnded(KLSourceListView *, const QPoint &screenPoint)
{
    const QPointF inWindow = window_->mapFromGlobal(QPointF(screenPoint));
    // The drop point is mapped from the screen into the window, then turned into bottom-left
    // coordinates using the window's height.
    host_.endRowDrag(toBottomLeft(inWindow, window_->height()));
}

void ChannelTreesController::sourceListDeleteKeyPressedOnRows(KLSourceListView *sourceList,
                                                              const QModelIndexList &rows)
{
    const auto *model = qobject_cast<const ChannelTreeModel *>(sourceList->model());
    if (!model)
        return;
    QStringList numbers;
    for (const QModelIndex &index : rows) {
        // Rows are logged as outline numbers, and rows of no kind are skipped. The key removes
        // nothing.
        if (const qint64 row = outlineRow(*model, index); row >= 0)
            numbers << QString::number(row);
    }
    KLLogDebug(wpUiInput(), QStringLiteral("Delete key pressed on rows %1").arg(numbers.join(QStringLiteral(", "))));
}
