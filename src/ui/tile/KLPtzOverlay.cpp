/*
 * Creates the PTZ buttons as children of the PTZ view and keeps them by tag. It places them along
 * the view's edges in the view's bottom-left coordinates, and shows or hides the overlay. The
 * direction and close buttons are always made. The far and near focus buttons are made only with
 * `withFocus`. Every button is momentary and reports to the given delegate.
 */
#include "ui/tile/KLPtzOverlay.h"

#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLBackgroundView.h"
#include "ui/tile/KLTileToolbarPlan.h"
#include "ui/widgets/KLButtonStrip.h"
#include "ui/widgets/KLCustomizedButton.h"

using namespace wp::ui;
using namespace wp::ui::tiletoolbar;

namespace {

// Example: in a 320 x 240 view, PtzUp is at {142, 188, 36, 52}, centred on the top edge. Unknown
// tags get an empty rectangle.
Rect frameFor(qint64 tag, double pw, double ph)
{
    switch (tag) {
    case PtzUp: return {pw * 0.5 - 18, ph - 52, 36, 52};
    case PtzDown: return {pw * 0.5 - 18, 0, 36, 52};
    case PtzLeft: return {0, ph * 0.5 - 18, 52, 36};
    case PtzRight: return {pw - 52, ph * 0.5 - 18, 52, 36};
    // Beside the near-focus button, on the bottom edge.
    case PtzFar: return {pw - 104, 0, 51, 32};
    case PtzNear: return {pw - 52, 0, 51, 32};
    case PtzClose: return {pw - 64, ph - 64, 64, 64};
    default: return {};
    }
}

} // namespace

KLPtzOverlay::KLPtzOverlay(KLBackgroundView *ptzView, KLCustomButtonDelegate *delegate, bool withFocus,
                           QObject *parent)
    : QObject(parent), ptzView_(ptzView)
{
    std::vector<qint64> tags{PtzUp, PtzDown, PtzLeft, PtzRight};
    if (withFocus) {
        tags.push_back(PtzFar);
        tags.push_back(PtzNear);
    }
    // Close is added last, after the optional focus pair.
    tags.push_back(PtzClose);
    for (qint64 tag : tags) {
        auto *made =
            new KLCustomizedButton({}, QString::fromStdString(imageName(tag)), 1, buttonstrip::Momentary, ptzView);
        made->setTag(tag);
        made->setDelegate(delegate);
        buttons_[tag] = made;
    }
    layoutButtons();
}

KLCustomizedButton *KLPtzOverlay::button(qint64 tag) const
{
    const auto found = buttons_.find(tag);
    // Null for a tag that was never made, such as a focus button without `withFocus`.
    return found == buttons_.end() ? nullptr : found->second.data();
}

void KLPtzOverlay::layoutButtons()
{
    if (!ptzView_)
        return;
    const double pw = ptzView_->width(), ph = ptzView_->height();
    for (const auto &[tag, placed] : buttons_) {
        // Null entries are skipped.
        if (placed)
            setFrame(placed, frameFor(tag, pw, ph));
    }
}

bool KLPtzOverlay::isShown() const
{
    return ptzView_ && !ptzView_->isHidden();
}

void KLPtzOverlay::setShown(bool shown)
{
    if (!ptzView_)
        return;
    // The picture view lets presses through to the tile's background; while
    // the overlay shows, its buttons must get them.
    if (QWidget *picture = ptzView_->parentWidget())
        picture->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // The picture view's pass-through is set before the overlay is shown, so presses reach the
    // buttons once it is visible.
    ptzView_->setVisible(shown);
}
