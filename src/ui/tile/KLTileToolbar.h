#pragma once

#include "ui/common/Geometry.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <vector>

class KLBackgroundView;
class KLCustomButtonDelegate;
class KLCustomizedButton;
class QAbstractAnimation;

// A tile's floating toolbar: its buttons (each made on first need and kept
// with its state for the tile's life), which of them it shows in which order
// (floatingBtnArray), their rows, and the fade between hidden and shown.
//
// Threads: main thread only. The buttons live in the toolbar view; they
// report to the delegate (the tile), which is not owned.
class KLTileToolbar : public QObject {
    Q_OBJECT
public:
    KLTileToolbar(KLBackgroundView *floatingView, KLCustomButtonDelegate *delegate, QObject *parent = nullptr);
    ~KLTileToolbar() override;

    // The button of that tag, made (hidden, outside the list) when missing.
    KLCustomizedButton *button(qint64 tag);
    // Null while it was never needed.
    KLCustomizedButton *existingButton(qint64 tag) const;

    // The shown buttons, in toolbar order; every other button is hidden.
    void setButtons(const std::vector<qint64> &tags);
    std::vector<qint64> tags() const { return tags_; }
    qint64 floatingBtnCount() const { return qint64(tags_.size()); }
    qint64 cropBtnBeginIndex() const { return cropBtnBeginIndex_; }
    void setCropBtnBeginIndex(qint64 index) { cropBtnBeginIndex_ = index; }

    // Rows for a tile `tileWidth` wide; a toolbar that does not fit one
    // column keeps the layout it has.
    void adjustPositionOfFloatingBtns(double tileWidth);
    double floatingViewWidth() const { return floatingViewWidth_; }
    double floatingViewHeight() const { return floatingViewHeight_; }

    // The toolbar is meant to be hidden (it may still be fading out).
    bool isHidden() const { return hidden_; }
    // Fade in from below the tile's bottom edge, or out towards it.
    void showAnimated();
    void hideAnimated();
    // At once, without a fade (the PTZ overlay takes the toolbar's place).
    void showNow();
    void hideNow();
    // Ends a running fade as if its time had run out.
    void finishAnimation();
    bool isAnimating() const { return !animation_.isNull(); }
    void setAnimationDuration(int milliseconds) { animationDuration_ = milliseconds; }

private:
    void updateView();
    void animationDidEnd();
    wp::ui::Rect shownFrame() const;
    wp::ui::Rect belowFrame() const;

    QPointer<KLBackgroundView> floatingView_;
    KLCustomButtonDelegate *delegate_;
    std::map<qint64, QPointer<KLCustomizedButton>> buttons_;
    std::vector<qint64> tags_;
    qint64 cropBtnBeginIndex_ = 0;
    double floatingViewWidth_;
    double floatingViewHeight_;
    bool hidden_ = true;
    QPointer<QAbstractAnimation> animation_;
    // Qt's standard for a property animation.
    int animationDuration_ = 250;
};
