#pragma once

#include "ui/common/Geometry.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

// One of a tile's popover menus: a frameless popup holding a content view of
// menu rows, shown beside the control that opened it (at its right edge) and
// closed by a click outside it.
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

    // Shows the popover with its left edge on `sender`'s right edge, centred
    // on it vertically.
    void showNextTo(const QWidget *sender);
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
