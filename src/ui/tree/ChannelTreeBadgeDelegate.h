#pragma once

#include <QStyledItemDelegate>

// Draws a channel tree's rows as the item view does and, on a row that has
// one, a badge with its number at the row's right end.
// Threads: main thread only.
class ChannelTreeBadgeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the badge of `text` lies in a row drawn in `rowRect`.
    static QRect badgeRect(const QRect &rowRect, const QString &text, const QFontMetrics &metrics);
};
