#pragma once

#include "ui/common/RemoveCameraQuestion.h"
#include "ui/tree/ChannelTreeSource.h"
#include "ui/tree/KLSourceListView.h"
#include "ui/tree/ServerWebPages.h"

#include <QObject>
#include <QPointer>

#include <memory>

class ChannelTreeModel;
class ChannelTreePopovers;
class ChannelTreesHost;
class KLDataService;
class KLNVRChannel;
class KLNVRServer;
class QMessageBox;
class QWidget;

namespace wp::ui {
class MainWindowModel;
}

// The main window's two channel trees (live and playback): what their rows
// list, the row menus with the server's and cameras' web pages, adding,
// configuring and removing a camera, and the row drag onto the grid. The
// rows follow the window's mode and channel filter; a double-click on a row
// is the window's to act on and is passed on as a signal.
//
// Threads: main thread only. Owned by the main window's controller, which
// outlives it together with the window, the two tree views, the grid's
// model, the service and the host; the popovers belong to the window.
class ChannelTreesController : public QObject, public KLSourceListDelegate, private ChannelTreeSource {
    Q_OBJECT
public:
    ChannelTreesController(std::shared_ptr<KLNVRServer> server, KLDataService &service,
                           const wp::ui::MainWindowModel &model, ChannelTreesHost &host, QWidget *window,
                           KLSourceListView *monitorSourceList, KLSourceListView *playbackSourceList);
    ~ChannelTreesController() override;

    // Fills both trees and makes the row menus with their buttons' titles.
    void initSourceLists();
    void reloadSourceList(KLSourceListView *sourceList);
    // The playback tree names the channel the playback panel holds: its row
    // is the one selected, none without a channel.
    void selectPlaybackChannel(const std::shared_ptr<KLNVRChannel> &channel);
    // After the playback tree was listed again: rows built anew lost their
    // selection, which goes back to the held channel's row. False when the
    // tree no longer lists that channel.
    bool keepPlaybackChannelSelected(const std::shared_ptr<KLNVRChannel> &channel);

    ChannelTreeModel *monitorTreeModel() const { return monitorTreeModel_; }
    ChannelTreeModel *playbackTreeModel() const { return playbackTreeModel_; }
    ChannelTreePopovers *treePopovers() const { return treePopovers_; }
    // The removal question while it is open.
    QMessageBox *removeAlert() const { return removeQuestion_.alert(); }

    void connectMenuItemClicked();
    void serverSettingsMenuItemClicked();
    void settingMenuItemClicked();
    void vaultdeskMenuItemClicked();
    void ftpMenuItemClicked();
    void fileExplorerMenuItemClicked();
    void setCameraMenuItemClicked();
    void removeCameraMenuItemClicked();
    void addCameraMenuItemClicked();

    // KLSourceListDelegate
    void menuForEvent(KLSourceListView *sourceList, const QModelIndex &index) override;
    bool draggingSessionWillBegin(KLSourceListView *sourceList, const QModelIndexList &items) override;
    void draggingSessionEnded(KLSourceListView *sourceList, const QPoint &screenPoint) override;
    void sourceListDeleteKeyPressedOnRows(KLSourceListView *sourceList, const QModelIndexList &rows) override;

signals:
    // The live tree passes its row as the tree numbers it expanded (channels
    // from 2); the playback tree the channel of its one selected row, null
    // when not exactly one row is selected or the row is no channel.
    void monitorSourceListDoubleClicked(qint64 selectedRow);
    void playbackSourceListDoubleClicked(const std::shared_ptr<KLNVRChannel> &channel);

private:
    void initButtonMenus();
    void openServerPage(wp::ui::ServerPage page);

    // ChannelTreeSource
    QString dummyRoot() const override { return dummyRoot_; }
    std::shared_ptr<KLNVRServer> treeServer() const override { return mainServer_; }
    qint64 numberOfListedChannels() const override;
    std::shared_ptr<KLNVRChannel> listedChannel(qint64 row) const override;
    qint64 numberOfListedEvents() const override;

    const std::shared_ptr<KLNVRServer> mainServer_;
    KLDataService &service_;
    const wp::ui::MainWindowModel &model_;
    ChannelTreesHost &host_;
    QPointer<QWidget> window_;
    KLSourceListView *const monitorSourceList_;
    KLSourceListView *const playbackSourceList_;

    QString dummyRoot_;
    ChannelTreeModel *monitorTreeModel_ = nullptr;
    ChannelTreeModel *playbackTreeModel_ = nullptr;
    ChannelTreePopovers *treePopovers_ = nullptr;
    // The row whose menu is open: the menu's actions act on it, whatever
    // row is selected by the time they run.
    std::shared_ptr<KLNVRChannel> menuChannel_;
    RemoveCameraQuestion removeQuestion_;
};
