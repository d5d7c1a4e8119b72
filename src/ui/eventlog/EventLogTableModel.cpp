/*
 * Exposes the list as a flat table that reads its rows from the list on demand. It keeps no copy,
 * so after the list changes reloadData() must run before the view asks again, or the counts and
 * rows disagree.
 */
#include "ui/eventlog/EventLogTableModel.h"

#include "ui/eventlog/EventLogList.h"

namespace wp::ui {

EventLogTableModel::EventLogTableModel(const EventLogList &list, QObject *parent)
    : QAbstractTableModel(parent), list_(list)
{
}

const QStringList &EventLogTableModel::columnIdentifiers()
{
    static const QStringList identifiers{QStringLiteral("type"), QStringLiteral("camera"),
                                         QStringLiteral("datetime"), QStringLiteral("message")};
    return identifiers;
}

void EventLogTableModel::reloadData()
{
    // An empty reset pair is enough because the data lives in the list; the view drops all its
    // cached rows and indexes.
    beginResetModel();
    endResetModel();
}

int EventLogTableModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has children, which keeps the tree view flat.
    return parent.isValid() ? 0 : int(list_.count());
}

int EventLogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant EventLogTableModel::data(const QModelIndex &index, int role) const
{
    // Also turns away rows past the list's current count.
    if (!index.isValid() || index.row() >= list_.count() || index.column() >= columnIdentifiers().size())
        return {};
    // Tooltips repeat the cell text, so a cut-off message can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // Row 0 is the newest event, mapped through newestFirst().
    return list_.newestFirst(index.row()).value(columnIdentifiers()[index.column()]);
}

QVariant EventLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return tr("Type");
    case 1: return tr("Camera");
    case 2: return tr("Date & Time");
    case 3: return tr("Log");
    default: return {};
    }
}

} // namespace wp::ui
