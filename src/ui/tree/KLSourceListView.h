#pragma once

#include <QModelIndexList>
#include <QTreeView>

class KLSourceListView;

// What a channel tree asks of its window: the row menus, the start and end
// of a row drag and the Delete key.
// Threads: main thread only. The view does not own its delegate.
class KLSourceListDelegate {
public:
    virtual ~KLSourceListDelegate() = default;

    // The user asked for the menu of the row at `index` (already selected).
    virtual void menuForEvent(KLSourceListView *sourceList, const QModelIndex &index) = 0;
    // A drag of `items` is about to start; false and the drag carries nothing.
    virtual bool draggingSessionWillBegin(KLSourceListView *sourceList, const QModelIndexList &items) = 0;
    // The drag ended at `screenPoint` (top-left screen coordinates), dropped or not.
    virtual void draggingSessionEnded(KLSourceListView *sourceList, const QPoint &screenPoint) = 0;
    virtual void sourceListDeleteKeyPressedOnRows(KLSourceListView *sourceList, const QModelIndexList &rows) = 0;

protected:
    KLSourceListDelegate() = default;
    KLSourceListDelegate(const KLSourceListDelegate &) = default;
    KLSourceListDelegate &operator=(const KLSourceListDelegate &) = default;
};

// A channel tree: the item view with group rows, icons and badges that the
// window fills from a ChannelTreeModel, reporting row menus, row drags and
// the Delete key to its delegate. Its tag tells the live tree (0) from the
// playback tree.
// Threads: main thread only.
class KLSourceListView : public QTreeView {
    Q_OBJECT
public:
    explicit KLSourceListView(QWidget *parent = nullptr);

    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }
    KLSourceListDelegate *delegate() const { return delegate_; }
    void setDelegate(KLSourceListDelegate *delegate) { delegate_ = delegate; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void menuRequested(const QPoint &position);

    qint64 tag_ = 0;
    KLSourceListDelegate *delegate_ = nullptr;
};
