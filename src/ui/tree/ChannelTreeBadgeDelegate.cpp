/*
 * Paints a tree row with a rounded count badge at its right edge when the model gives a BadgeRole
 * value, and as the default style otherwise. badgeRect sizes the pill from the bold font. paint
 * narrows the row's own text so it ends before the badge, then draws the badge over it. sizeHint
 * keeps each row at least kMinimumRowHeight high.
 */
#include "ui/tree/ChannelTreeBadgeDelegate.h"

#include "ui/tree/ChannelTreeModel.h"

#include <QPainter>

namespace {

// Padding and gap to the row's right edge.
constexpr int kBadgeInset = 6;
constexpr int kBadgeRightGap = 8;
constexpr int kMinimumRowHeight = 24;
const QColor kBadgeFace(0x2d, 0x8c, 0xf0);
const QColor kBadgeText(0xe6, 0xe9, 0xed);

} // namespace

QRect ChannelTreeBadgeDelegate::badgeRect(const QRect &rowRect, const QString &text, const QFontMetrics &metrics)
{
    const int height = metrics.height() + 2;
    // The badge is at least as wide as it is high, so a one-digit count is a circle and longer
    // text widens it into a pill.
    const int width = std::max(height, metrics.horizontalAdvance(text) + 2 * kBadgeInset);
    // QRect::right() is left + width - 1, hence the +1, so the badge's right edge sits exactly
    // kBadgeRightGap inside the row's.
    return {rowRect.right() - kBadgeRightGap - width + 1, rowRect.center().y() - height / 2 + 1, width, height};
}

void ChannelTreeBadgeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QVariant badge = index.data(ChannelTreeModel::BadgeRole);
    if (!badge.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = QString::number(badge.toLongLong());
    QFont font = option.font;
    font.setBold(true);
    const QRect pill = badgeRect(option.rect, text, QFontMetrics(font));
    // The row's own text ends before the badge.
    QStyleOptionViewItem row(option);
    row.rect.setRight(pill.left() - kBadgeInset);
    QStyledItemDelegate::paint(painter, row, index);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kBadgeFace);
    // A radius of half the height makes both ends fully round.
    painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
    painter->setPen(kBadgeText);
    painter->setFont(font);
    painter->drawText(pill, Qt::AlignCenter, text);
    painter->restore();
}

QSize ChannelTreeBadgeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kMinimumRowHeight));
    return size;
}
