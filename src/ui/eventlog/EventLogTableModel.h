#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace wp::ui {

class EventLogList;

// The event-log window's four columns ("type", "camera", "datetime",
// "message") over the main window's event list, newest event first. Texts
// are shown as plain text. Main thread only; the list is not owned.
class EventLogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EventLogTableModel(const EventLogList &list, QObject *parent = nullptr);

    static const QStringList &columnIdentifiers();
    // The list changed: every row is read again.
    void reloadData();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const EventLogList &list_;
};

} // namespace wp::ui
