/*
 * Sets up the channel tree as a read-only, single-selection, drag-only view and sends its context
 * menu, drags and the Delete or Backspace key to the delegate. With no delegate set, menus, drags
 * and deletes do nothing. Other keys keep the tree view's own handling.
 */
#include "ui/tree/KLSourceListView.h"

#include <QCursor>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>

KLSourceListView::KLSourceListView(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &KLSourceListView::menuRequested);
    // A collapsed group row would hide the server: it opens again at once.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        // Only top-level rows are opened again; a deeper row that is collapsed stays collapsed.
        if (!index.parent().isValid())
            expand(index);
    });
}

void KLSourceListView::menuRequested(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !delegate_)
        return;
    // Menu items act on the selected row, so the row asked about is selected first.
    if (index.flags() & Qt::ItemIsSelectable)
        setCurrentIndex(index);
    delegate_->menuForEvent(this, index);
}

void KLSourceListView::startDrag(Qt::DropActions supportedActions)
{
    QModelIndexList items;
    for (const QModelIndex &index : selectedIndexes())
        if (index.flags() & Qt::ItemIsDragEnabled)
            items.append(index);
    // The delegate is asked before any MIME data is built, so a drag it refuses never reaches the
    // model.
    if (items.isEmpty() || !delegate_ || !delegate_->draggingSessionWillBegin(this, items))
        return;
    QMimeData *mime = model()->mimeData(items);
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The drag picture is the first dragged row's icon at 16 by 16.
    drag->setPixmap(items.first().data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16));
    // exec blocks until the drop or cancel, so the end report below always comes after the drag,
    // with the pointer's screen position at that moment.
    drag->exec(supportedActions, Qt::CopyAction);
    delegate_->draggingSessionEnded(this, QCursor::pos());
}

void KLSourceListView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && delegate_) {
        // The selection's indexes go as they are, whether or not they can be dragged.
        delegate_->sourceListDeleteKeyPressedOnRows(this, selectedIndexes());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
