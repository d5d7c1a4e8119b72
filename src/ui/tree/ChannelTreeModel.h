#pragma once

#include "ui/tree/ChannelTreeSource.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

class KLNVRChannel;
class KLNVRServer;

// The rows of one channel tree (the live tree or the playback tree, both of
// this shape): the group row "All cameras", the server row with the number
// of listed events as its badge, and one row per listed channel with its
// status icon. Only the live tree's channel rows can be dragged, as the text
// "drag". Which channels are listed is the source's choice; the model reads
// them when it is reloaded.
//
// Threads: main thread only. The source is not owned and outlives the model.
class ChannelTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Kind { None, Group, Server, Channel };
    // The number on the row's badge; no value for a row without one.
    static constexpr int BadgeRole = Qt::UserRole + 1;
    // The name of the row's icon.
    static constexpr int IconNameRole = Qt::UserRole + 2;

    ChannelTreeModel(ChannelTreeSource &source, bool isPlaybackTree, QObject *parent = nullptr);

    bool isPlaybackTree() const { return isPlaybackTree_; }
    // Reads the listed channels anew. When they are the same, the rows are
    // only redrawn (selection and expansion stay); otherwise the rows are
    // built anew.
    void reload();

    Kind kind(const QModelIndex &index) const;
    // The channel of a channel row; null for any other row.
    std::shared_ptr<KLNVRChannel> channel(const QModelIndex &index) const;
    QModelIndex groupIndex() const;
    QModelIndex serverIndex() const;
    // The row of the listed channel of that number; invalid when none is listed.
    QModelIndex channelIndex(qint64 sortOrder) const;

    // The icon of a channel row: "CamNotSet.png" for no channel at that index
    // or one without a camera, "CamNoPermission.png" without the tree's
    // right, else "PtzCam.png" or "Cam.png".
    static QString GetChannelStatusImage(qint64 index, const std::shared_ptr<KLNVRServer> &server, bool isPlayback);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    static constexpr quintptr kGroupId = 1;
    static constexpr quintptr kServerId = 2;
    static constexpr quintptr kFirstChannelId = 3;

    QString iconName(const QModelIndex &index) const;

    ChannelTreeSource &source_;
    const bool isPlaybackTree_;
    std::vector<std::shared_ptr<KLNVRChannel>> channels_;
};
