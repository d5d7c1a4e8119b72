#pragma once

#include "ui/common/Geometry.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

// One of a tile's popover menus: a frameless popup holding a content view of
// menu rows, shown beside the control that opened it (at its right edge, or
// its left one where the window has no room) and closed by a click outside it.
//
// Threads: main thread only.
class KLTilePopover : public QFrame {
    Q_OBJECT
public:
    // `contentWidth`: the content view's width, which rows never change.
    KLTilePopover(double contentWidth, QWidget *parent = nullptr);

    // The content view (rows are placed in its bottom-left coordinates).
    QWidget *contentView() const { return content_; }
    // The content view gets `height`; its width stays.
    void setContentHeight(double height);
    void setContentSize(double width, double height);

    // Shows the popover beside `sender` (originBeside), inside its window.
    void showNextTo(const QWidget *sender);
    // Shows the popover beside `anchor` (global coordinates), inside the
    // window of `inside` (its own parent's when null).
    void showBeside(const QRect &anchor, const QWidget *inside = nullptr);

    // Where a popover of `size` goes beside `anchor`: its left edge on the
    // anchor's right edge (the max-X side), centred on it vertically; on the
    // anchor's left where the right has no room; moved as little as needed
    // to lie inside `window`, or inside `screen` when it is larger than the
    // window. All in global coordinates.
    static QPoint originBeside(const QRect &anchor, const QSize &size, const QRect &window, const QRect &screen);
    bool isShown() const { return isVisible(); }

private:
    QWidget *content_;
};

// A menu row: a borderless text button, left aligned.
class KLMenuRowButton : public QPushButton {
    Q_OBJECT
public:
    KLMenuRowButton(const wp::ui::Rect &frame, QWidget *parent = nullptr);

    // The owner's number for the row (a preset's or a stream's index).
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }

private:
    qint64 tag_ = 0;
};

// The check-mark image beside a row.
class KLCheckMarkView : public QLabel {
    Q_OBJECT
public:
    KLCheckMarkView(const wp::ui::Rect &frame, QWidget *parent = nullptr);

    // An empty name shows nothing.
    void setImageName(const QString &name);
    QString imageName() const { return imageName_; }

private:
    QString imageName_;
};
