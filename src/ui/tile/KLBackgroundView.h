#pragma once

#include "ui/common/Geometry.h"

#include <QColor>
#include <QWidget>

class KLViewControllerDelegate;

// A tile's background: a black area framed by 2-point borders and a 25-point
// title band in the border colour; with a fully transparent colour it draws
// nothing and serves as a plain container (status text, toolbar, PTZ
// overlay). It accepts the channel tree's drag (plain text) and reports
// presses and double clicks to its delegate with -1 for both slots.
//
// Threads: main thread only. The delegate is not owned.
class KLBackgroundView : public QWidget {
    Q_OBJECT
public:
    KLBackgroundView(const wp::ui::Rect &frame, qint64 channelIndex, QWidget *parent = nullptr);

    QColor boundColor() const { return boundColor_; }
    // Redraws only when the colour differs from the present one.
    void setBoundColor(const QColor &color);
    KLViewControllerDelegate *viewControllerDelegate() const { return viewControllerDelegate_; }
    void setViewControllerDelegate(KLViewControllerDelegate *delegate) { viewControllerDelegate_ = delegate; }
    qint64 channelIndex() const { return channelIndex_; }
    void setChannelIndex(qint64 channelIndex) { channelIndex_ = channelIndex; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QColor boundColor_ = Qt::transparent;
    KLViewControllerDelegate *viewControllerDelegate_ = nullptr;
    qint64 channelIndex_;
    bool doubleClickPending_ = false;
};
