/*
 * Keeps the tile's buttons by tag, made lazily inside the floating view, the ordered list of shown
 * tags, and the view's size from tiletoolbar::layoutToolbar. Callers set the list with setButtons
 * and then place it with adjustPositionOfFloatingBtns. Showing and hiding either snap at once or
 * run one geometry-and-opacity animation, whose finished signal reaches animationDidEnd, which
 * clears animation_ and fixes the final state.
 */
#include "ui/tile/KLTileToolbar.h"

#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLBackgroundView.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

using namespace wp::ui;

namespace {

constexpr double kLeft = 4;
constexpr double kBottom = 5;
constexpr qint64 kStatesCount = 3;

} // namespace

KLTileToolbar::KLTileToolbar(KLBackgroundView *floatingView, KLCustomButtonDelegate *delegate, QObject *parent)
    : QObject(parent), floatingView_(floatingView), delegate_(delegate)
{
    const Rect frame = frameOf(floatingView);
    floatingViewWidth_ = frame.width;
    floatingViewHeight_ = frame.height;
}

KLTileToolbar::~KLTileToolbar()
{
    if (animation_)
        animation_->stop();
}

KLCustomizedButton *KLTileToolbar::existingButton(qint64 tag) const
{
    const auto found = buttons_.find(tag);
    // A tag whose button has been deleted reads as null, like one never made.
    return found == buttons_.end() ? nullptr : found->second.data();
}

KLCustomizedButton *KLTileToolbar::button(qint64 tag)
{
    if (KLCustomizedButton *made = existingButton(tag))
        return made;
    if (!floatingView_)
        return nullptr;
    // A new button starts in the slot after the current list, hidden until setButtons shows it.
    auto *made = new KLCustomizedButton(tiletoolbar::initialButtonFrame(floatingBtnCount()),
                                        QString::fromStdString(tiletoolbar::imageName(tag)), kStatesCount,
                                        tiletoolbar::reaction(tag), floatingView_);
    made->setTag(tag);
    made->setDelegate(delegate_);
    made->hide();
    buttons_[tag] = made;
    return made;
}

void KLTileToolbar::setButtons(const std::vector<qint64> &tags)
{
    tags_ = tags;
    // Positions are not touched here; adjustPositionOfFloatingBtns must follow for the new order.
    for (const auto &[tag, made] : buttons_) {
        if (made && std::find(tags_.begin(), tags_.end(), tag) == tags_.end())
            made->hide();
    }
    for (qint64 tag : tags_) {
        if (KLCustomizedButton *shown = button(tag))
            shown->show();
    }
}

void KLTileToolbar::adjustPositionOfFloatingBtns(double tileWidth)
{
    const tiletoolbar::Layout layout = tiletoolbar::layoutToolbar(floatingBtnCount(), tileWidth);
    // The width is stored even when no layout fits, while the height and the button frames keep
    // their last values.
    floatingViewWidth_ = layout.floatingViewWidth;
    if (!layout.placed || !floatingView_)
        return;
    floatingViewHeight_ = layout.floatingViewHeight;
    // During a slide the view is left alone; animationDidEnd snaps it to shownFrame afterwards.
    if (!isAnimating() && frameOf(floatingView_) != shownFrame())
        setFrame(floatingView_, shownFrame());
    // Placed for the toolbar's laid-out height, not the height a running
    // slide gives it now: the toolbar takes that height when it is shown.
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        KLCustomizedButton *placed = existingButton(tags_[i]);
        // Layout frames are in bottom-left coordinates, turned into top-left ones with the
        // toolbar's height.
        const QRect frame = toTopLeft(layout.buttonFrames[i], floatingViewHeight_).toRect();
        if (placed && placed->geometry() != frame)
            placed->setGeometry(frame);
    }
}

Rect KLTileToolbar::shownFrame() const
{
    return {kLeft, kBottom, floatingViewWidth_, floatingViewHeight_};
}

Rect KLTileToolbar::belowFrame() const
{
    // y = -height puts the view's top on the parent's bottom edge, e.g. height 30 gives y -30.
    return {kLeft, -floatingViewHeight_, floatingViewWidth_, floatingViewHeight_};
}

void KLTileToolbar::showAnimated()
{
    hidden_ = false;
    updateView();
}

void KLTileToolbar::hideAnimated()
{
    hidden_ = true;
    updateView();
}

void KLTileToolbar::showNow()
{
    finishAnimation();
    hidden_ = false;
    if (!floatingView_)
        return;
    setFrame(floatingView_, shownFrame());
    floatingView_->show();
}

void KLTileToolbar::hideNow()
{
    finishAnimation();
    hidden_ = true;
    if (floatingView_)
        floatingView_->hide();
}

void KLTileToolbar::finishAnimation()
{
    if (!animation_)
        return;
    // Reaching its end makes the group stop and emit finished, so animationDidEnd has already
    // cleared animation_ and applied the end state; hence the second check before stop.
    animation_->setCurrentTime(animation_->totalDuration());
    if (animation_)
        animation_->stop();
}

void KLTileToolbar::updateView()
{
    // Any running slide ends first, so two groups never drive the same geometry.
    finishAnimation();
    if (!floatingView_ || !floatingView_->parentWidget())
        return;
    const double H = floatingView_->parentWidget()->height();
    const QRect below = toTopLeft(belowFrame(), H).toRect();
    const QRect shown = toTopLeft(shownFrame(), H).toRect();

    // Installing a new effect replaces, and deletes, any effect left on the view.
    auto *effect = new QGraphicsOpacityEffect(floatingView_);
    floatingView_->setGraphicsEffect(effect);
    auto *group = new QParallelAnimationGroup(this);
    auto *move = new QPropertyAnimation(floatingView_, "geometry", group);
    auto *fade = new QPropertyAnimation(effect, "opacity", group);
    move->setDuration(animationDuration_);
    fade->setDuration(animationDuration_);
    if (hidden_) {
        move->setStartValue(floatingView_->geometry());
        move->setEndValue(below);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
    } else {
        // The view is shown at the below position first, so it slides up into sight.
        floatingView_->setGeometry(below);
        floatingView_->show();
        move->setStartValue(below);
        move->setEndValue(shown);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
    }
    connect(group, &QAbstractAnimation::finished, this, &KLTileToolbar::animationDidEnd);
    animation_ = group;
    // The group deletes itself once stopped, after which animation_ reads null.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void KLTileToolbar::animationDidEnd()
{
    animation_ = nullptr;
    if (!floatingView_)
        return;
    floatingView_->setGraphicsEffect(nullptr);
    if (hidden_)
        floatingView_->hide();
    else
        setFrame(floatingView_, shownFrame());
}
