#pragma once

#include "ui/common/Geometry.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>

class KLCustomButtonDelegate;

// A toolbar button drawn from one image holding a horizontal strip of equal
// frames, one per visual state; it follows the pointer, tracks its own press
// and reports a click released inside it to its delegate. The main window's
// toolbar and the video tiles' buttons are of this class.
//
// Threads: main thread only. The delegate is not owned.
class KLCustomizedButton : public QWidget {
    Q_OBJECT
public:
    // `frame` in the bottom-left coordinates of `parent`; `imageName` names
    // the strip and is the tooltip key; `statesCount` frames; selection
    // behaviour 0 momentary, 1 stays selected, 2 toggles.
    KLCustomizedButton(const wp::ui::Rect &frame, const QString &imageName, qint64 statesCount,
                       qint64 reactToSelection, QWidget *parent = nullptr);
    ~KLCustomizedButton() override;

    void changeButtonStateTo(qint64 state);
    qint64 buttonState() const { return buttonState_; }
    qint64 reactToSelection() const { return reactToSelection_; }

    KLCustomButtonDelegate *delegate() const { return delegate_; }
    void setDelegate(KLCustomButtonDelegate *delegate) { delegate_ = delegate; }

    // The owner's number for the button (what it does when clicked).
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }

    QString imageName() const { return imageName_; }
    // The picture of the current state, as wide as the whole strip.
    QImage currentImage() const { return image_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isInside(const QPointF &localPosition);

    KLCustomButtonDelegate *delegate_ = nullptr;
    qint64 buttonState_ = 0;
    const qint64 reactToSelection_;
    qint64 tag_ = 0;
    const QString imageName_;
    QImage cgImageRef;
    std::array<wp::ui::Rect, 6> imageRects_;
    QString enableStateTooltip;
    QString disableStateTooltip;
    QImage image_;
    bool tracking_ = false;
    bool lastInside_ = false;
};
