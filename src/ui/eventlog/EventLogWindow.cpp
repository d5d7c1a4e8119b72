/*
 * Builds the top-level event-log window: an explanatory label, a flat read-only tree view over the
 * event table model, and Clear All and Close buttons. The window only shows the list it is given,
 * and its owner must call reloadData() after changing that list. The buttons carry object names;
 * no code here connects them to anything.
 */
#include "ui/eventlog/EventLogWindow.h"

#include "ui/eventlog/EventLogTableModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace wp::ui {

namespace {

// The background rule is scoped by object name, so it paints only this window and not its
// children.
const char kStyleSheet[] = R"(
#logEventWindow { background-color: #1e2226; }
QLabel { color: #e6e9ed; }
QTreeView {
    background-color: #2a2f35; alternate-background-color: #30363d; color: #e6e9ed;
    border: 1px solid #3a4048; selection-background-color: #2d8cf0; selection-color: #ffffff;
}
QTreeView::item { padding: 3px 2px; }
QHeaderView::section {
    background-color: #3a4048; color: #e6e9ed; border: none; border-right: 1px solid #2a2f35; padding: 4px 6px;
}
QPushButton {
    background-color: #3a4048; color: #e6e9ed; border: none; border-radius: 3px; padding: 7px 20px;
}
QPushButton:hover { background-color: #4a525c; }
QPushButton:pressed { background-color: #2d8cf0; }
)";

} // namespace

EventLogWindow::EventLogWindow(const EventLogList &list, QWidget *parent)
    : QWidget(parent, Qt::Window), model_(new EventLogTableModel(list, this))
{
    setObjectName(QStringLiteral("logEventWindow"));
    // Without this attribute a plain QWidget does not paint its stylesheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    setWindowTitle(tr("Event Log"));
    resize(720, 420);

    lbClearAllEvents_ = new QLabel(this);
    lbClearAllEvents_->setObjectName(QStringLiteral("lbClearAllEvents"));
    lbClearAllEvents_->setWordWrap(true);
    lbClearAllEvents_->setText(
        tr("The system event logs are shown in this dialog. Click \"Clear All\" to delete all logs."));

    logOutlineView_ = new QTreeView(this);
    logOutlineView_->setObjectName(QStringLiteral("logOutlineView"));
    logOutlineView_->setModel(model_);
    // With no root decoration and no expansion, the tree view looks like a plain table.
    logOutlineView_->setRootIsDecorated(false);
    logOutlineView_->setItemsExpandable(false);
    // Uniform heights let the view skip measuring each row, which matters for long logs.
    logOutlineView_->setUniformRowHeights(true);
    logOutlineView_->setAlternatingRowColors(true);
    logOutlineView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited; the model gives no editable flags either.
    logOutlineView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last column, the message, takes the remaining width; the fixed widths below apply to the
    // first three.
    logOutlineView_->header()->setStretchLastSection(true);
    logOutlineView_->header()->setSectionsMovable(false);
    logOutlineView_->setColumnWidth(0, 110);
    logOutlineView_->setColumnWidth(1, 70);
    logOutlineView_->setColumnWidth(2, 160);

    btnEventClearAll_ = new QPushButton(tr("Clear All"), this);
    btnEventClearAll_->setObjectName(QStringLiteral("btnEventClearAll"));
    btnEventLogClose_ = new QPushButton(tr("Close"), this);
    btnEventLogClose_->setObjectName(QStringLiteral("btnEventLogClose"));

    auto *buttons = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(btnEventClearAll_);
    buttons->addWidget(btnEventLogClose_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbClearAllEvents_);
    // Stretch factor 1 gives the list all the spare height.
    layout->addWidget(logOutlineView_, 1);
    layout->addLayout(buttons);
}

void EventLogWindow::reloadData()
{
    // Resets the model so every row is read again from the list.
    model_->reloadData();
}

} // namespace wp::ui
