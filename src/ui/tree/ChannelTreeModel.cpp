/*
 * Builds a fixed three-level tree over a ChannelTreeSource: one group row at the top, one server
 * row under it, and the cached listed channels under the server. Each index carries its identity
 * in its internal id (the group's, the server's, or a channel's row offset by kFirstChannelId), so
 * kind(), channel() and parent() decode a row without storing pointers. reload() copies the
 * source's listed channels into channels_, which every structural method reads. The server's name,
 * the event count and the channel icons are read live in data(), so they can change between
 * reloads.
 */
#include "ui/tree/ChannelTreeModel.h"

#include "ui/common/UiImageLibrary.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"

#include <QIcon>
#include <QMimeData>

using wp::ui::UiImageLibrary;

ChannelTreeModel::ChannelTreeModel(ChannelTreeSource &source, bool isPlaybackTree, QObject *parent)
    : QAbstractItemModel(parent), source_(source), isPlaybackTree_(isPlaybackTree)
{
}

void ChannelTreeModel::reload()
{
    std::vector<std::shared_ptr<KLNVRChannel>> listed;
    const qint64 count = source_.numberOfListedChannels();
    for (qint64 j = 0; j < count; ++j)
        listed.push_back(source_.listedChannel(j));
    // Comparing vectors of shared_ptr compares pointers, so the same channel objects in the same
    // order count as unchanged. Then only dataChanged is emitted, which keeps the views' selection
    // and expansion instead of resetting them.
    if (listed == channels_) {
        const QModelIndex server = serverIndex();
        emit dataChanged(groupIndex(), server);
        // Skipped when there are no channels, because the last row would be -1 and index() returns
        // an invalid index for a negative row.
        if (!channels_.empty())
            emit dataChanged(index(0, 0, server), index(int(channels_.size()) - 1, 0, server));
        return;
    }
    // Different or reordered channels change the rows themselves, so a full reset rebuilds every
    // index. Views lose their selection and expansion here, and the controller expands all rows
    // again after each reload.
    beginResetModel();
    channels_ = std::move(listed);
    endResetModel();
}

ChannelTreeModel::Kind ChannelTreeModel::kind(const QModelIndex &index) const
{
    // An invalid index, or one from another model, is None. Every other internal id besides the
    // group's and the server's is taken as a channel, so channel() still checks the row it
    // decodes.
    if (!index.isValid() || index.model() != this)
        return Kind::None;
    switch (index.internalId()) {
    case kGroupId: return Kind::Group;
    case kServerId: return Kind::Server;
    default: return Kind::Channel;
    }
}

std::shared_ptr<KLNVRChannel> ChannelTreeModel::channel(const QModelIndex &index) const
{
    if (kind(index) != Kind::Channel)
        return nullptr;
    // Channel ids start at kFirstChannelId = 3, so id 3 is row 0 and id 5 is row 2. An id whose
    // row lies past the cache yields null.
    const std::size_t row = index.internalId() - kFirstChannelId;
    return row < channels_.size() ? channels_[row] : nullptr;
}

QModelIndex ChannelTreeModel::groupIndex() const
{
    return createIndex(0, 0, kGroupId);
}

QModelIndex ChannelTreeModel::serverIndex() const
{
    return createIndex(0, 0, kServerId);
}

QModelIndex ChannelTreeModel::channelIndex(qint64 sortOrder) const
{
    // Linear scan by sort order that returns the first listed channel with that number. Null
    // entries from the source are skipped.
    for (std::size_t row = 0; row < channels_.size(); ++row)
        if (channels_[row] && channels_[row]->mSortOrder() == sortOrder)
            return index(int(row), 0, serverIndex());
    return {};
}

QString ChannelTreeModel::GetChannelStatusImage(qint64 index, const std::shared_ptr<KLNVRServer> &server,
                                                bool isPlayback)
{
    // The channel is looked up on the server by index, so a missing server or channel gives
    // "CamNotSet.png". The checks run in order: camera set, then the tree's right (playback
    // authorization or monitor permission), then PTZ capability.
    const auto channel = server ? server->channelAt(index) : nullptr;
    if (!channel || !channel->isSettingAble())
        return QStringLiteral("CamNotSet.png");
    if (!(isPlayback ? channel->mPlaybackAuthorization() : channel->mMonitorPermission()))
        return QStringLiteral("CamNoPermission.png");
    const auto capability = channel->mCapability();
    return capability && capability->ptz() ? QStringLiteral("PtzCam.png") : QStringLiteral("Cam.png");
}

QString ChannelTreeModel::iconName(const QModelIndex &index) const
{
    switch (kind(index)) {
    case Kind::Server: return QStringLiteral("Tree_System.png");
    case Kind::Channel: {
        const auto item = channel(index);
        if (!item)
            return QString();
        // The channel's sort order serves as its index on its own server.
        return GetChannelStatusImage(item->mSortOrder(), item->mServer(), isPlaybackTree_);
    }
    // The group row and any index of no kind get this icon.
    default: return QStringLiteral("Tree_Systems.png");
    }
}

QModelIndex ChannelTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return {};
    switch (kind(parent)) {
    // The root has a single child, the group row, at row 0.
    case Kind::None: return !parent.isValid() && row == 0 ? groupIndex() : QModelIndex();
    case Kind::Group: return row == 0 ? serverIndex() : QModelIndex();
    case Kind::Server:
        // Channel row r gets id kFirstChannelId + r; for example, row 4 gets id 7.
        return std::size_t(row) < channels_.size() ? createIndex(row, 0, kFirstChannelId + quintptr(row))
                                                   : QModelIndex();
    case Kind::Channel: return {};
    }
    return {};
}

QModelIndex ChannelTreeModel::parent(const QModelIndex &child) const
{
    switch (kind(child)) {
    case Kind::Server: return groupIndex();
    case Kind::Channel: return serverIndex();
    default: return {};
    }
}

int ChannelTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    switch (kind(parent)) {
    // A valid parent of kind None belongs to another model, so it has no rows here.
    case Kind::None: return parent.isValid() ? 0 : 1;
    case Kind::Group: return 1;
    case Kind::Server: return int(channels_.size());
    case Kind::Channel: return 0;
    }
    return 0;
}

int ChannelTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ChannelTreeModel::hasChildren(const QModelIndex &parent) const
{
    // A server with channels can be expanded even when none of them is listed.
    if (kind(parent) == Kind::Server) {
        const auto server = source_.treeServer();
        return server && server->channelCount() > 0;
    }
    return rowCount(parent) > 0;
}

QVariant ChannelTreeModel::data(const QModelIndex &index, int role) const
{
    const Kind k = kind(index);
    if (k == Kind::None)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        if (k == Kind::Group)
            return source_.dummyRoot();
        if (k == Kind::Server) {
            const auto server = source_.treeServer();
            return server ? server->mServerName() : QString();
        }
        const auto item = channel(index);
        if (!item)
            return QString();
        // The name a channel without one goes by everywhere.
        if (item->mChannelName().isEmpty())
            item->setMChannelName(QStringLiteral("Camera %1").arg(item->mSortOrder() + 1));
        return item->mChannelName();
    }
    case Qt::DecorationRole: {
        const QString name = iconName(index);
        // An empty icon name, from a channel row with no cached channel, gives no decoration.
        return name.isEmpty() ? QVariant() : QVariant(QIcon(UiImageLibrary::pixmap(name)));
    }
    case IconNameRole: return iconName(index);
    case BadgeRole: {
        // Read when the row is drawn: the event list grows without a reload.
        const qint64 events = source_.numberOfListedEvents();
        // Only the server row has a badge, and only for a positive count; zero gives no value, so
        // that row carries no badge.
        if (k == Kind::Server && events > 0)
            return events;
        return {};
    }
    default: return {};
    }
}

Qt::ItemFlags ChannelTreeModel::flags(const QModelIndex &index) const
{
    switch (kind(index)) {
    case Kind::None: return Qt::NoItemFlags;
    case Kind::Group: return Qt::ItemIsEnabled;
    case Kind::Server: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case Kind::Channel: {
        // ItemNeverHasChildren tells views they need not ask a channel row for children.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        // Dragging needs the live tree and a cached channel on the row.
        if (!isPlaybackTree_ && channel(index))
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }
    }
    return Qt::NoItemFlags;
}

QStringList ChannelTreeModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData *ChannelTreeModel::mimeData(const QModelIndexList &indexes) const
{
    // Only the first index is checked. The payload is the fixed text "drag" and carries no channel
    // identity.
    if (isPlaybackTree_ || indexes.isEmpty() || !channel(indexes.first()))
        return nullptr;
    auto *data = new QMimeData;
    data->setText(QStringLiteral("drag"));
    return data;
}

Qt::DropActions ChannelTreeModel::supportedDragActions() const
{
    // The playback tree offers no drag action at all, which matches the missing drag flag on its
    // rows.
    return isPlaybackTree_ ? Qt::IgnoreAction : Qt::CopyAction;
}
