#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeView;

namespace wp::ui {

class EventLogList;
class EventLogTableModel;

// The window that lists the server's events: a description, the four-column
// list (newest first) and the "Clear All" and "Close" buttons. It only shows
// the list; the main window acts on the buttons.
// Threads: main thread only. The list is not owned and outlives the window.
class EventLogWindow : public QWidget {
    Q_OBJECT
public:
    EventLogWindow(const EventLogList &list, QWidget *parent);

    // The list changed.
    void reloadData();

    QTreeView *logOutlineView() const { return logOutlineView_; }
    QLabel *lbClearAllEvents() const { return lbClearAllEvents_; }
    QPushButton *btnEventClearAll() const { return btnEventClearAll_; }
    QPushButton *btnEventLogClose() const { return btnEventLogClose_; }

private:
    EventLogTableModel *model_;
    QTreeView *logOutlineView_;
    QLabel *lbClearAllEvents_;
    QPushButton *btnEventClearAll_;
    QPushButton *btnEventLogClose_;
};

} // namespace wp::ui
