/*
 * Keeps the tile's digital zoom and click-and-go state. switchZoom() and forceDisable() suspend
 * and restore click-and-go through restoreClickGo(). The mouse calls map view points onto the
 * picture rectangle that pictureRectangle() gives. The zoom rectangles are kept in `history_`,
 * whose entry 0 is the whole picture. `currentCropIndex_` points at the entry that is shown, and
 * undo and redo move it.
 */
#include "ui/tile/KLDigitalZoomModel.h"

#include "ui/tile/KLPictureRect.h"

using namespace wp::ui;

void KLDigitalZoomModel::updateClickGoCapability(bool setUp, bool supported)
{
    bIsClickGoSupported_ = setUp && supported;
    if (!bIsClickGoSupported_)
        bTempDisableClickGo_ = false; // nothing left to bring back
    // For example, supported while zoom has it suspended: `bIsClickGoSupported_` is true, the
    // suspension stays, and click-and-go stays off until restoreClickGo().
    bClickGoEnable_ = bIsClickGoSupported_ && !bTempDisableClickGo_;
}

Size KLDigitalZoomModel::pointerSourceSize(Size picture) const
{
    // At least two entries means a zoom rectangle exists, so the pointer is measured against the
    // size of the entry now shown.
    return bIsCropEnable_ && history_.size() >= 2 ? history_[std::size_t(currentCropIndex_)].size() : picture;
}

std::int64_t KLDigitalZoomModel::getMouseAction(Point point, Size viewSize, Size picture) const
{
    if (picture.isEmpty())
        return PickTile;
    if (!pictureRectangle(viewSize, pointerSourceSize(picture)).contains(point))
        return PickTile;
    // Both flags are checked because setBClickGoEnable() can set the enable flag without support.
    if (bIsClickGoSupported_ && bClickGoEnable_)
        return ClickGo;
    return bIsCropEnable_ ? ZoomSelection : NoAction;
}

KLDigitalZoomModel::ClickGoChange KLDigitalZoomModel::restoreClickGo()
{
    if (!bTempDisableClickGo_)
        return ClickGoChange::None;
    bTempDisableClickGo_ = false;
    bClickGoEnable_ = true;
    return ClickGoChange::Restored;
}

KLDigitalZoomModel::ClickGoChange KLDigitalZoomModel::switchZoom()
{
    if (bIsCropEnable_) {
        bIsCropEnable_ = false;
        // Turning zoom off gives back a click-and-go that zoom suspended.
        return restoreClickGo();
    }
    bIsCropEnable_ = true;
    if (!bClickGoEnable_)
        return ClickGoChange::None;
    // Turning zoom on switches click-and-go off, but only while it was on, and marks it for
    // restoring.
    bTempDisableClickGo_ = true;
    bClickGoEnable_ = false;
    return ClickGoChange::Suspended;
}

bool KLDigitalZoomModel::updateCropRect(const Rect &selection, Size viewSize, Size picture)
{
    if (!bIsCropEnable_ || picture.isEmpty())
        return false;
    const Rect whole{0, 0, picture.width, picture.height};
    // Each selection is taken relative to the rectangle already shown, so zooms nest.
    const Rect P = previousSourceRect_ == kNoRect ? whole : previousSourceRect_;
    const Rect drawn = pictureRectangle(viewSize, P.size());
    if (drawn.isEmpty())
        return false;
    // Example: view 400 x 300, picture 1600 x 1200, no zoom yet, so `drawn` is {0,0,400,300}. The
    // selection {100,50,200,150} maps to x 400, y 200, width round(500 * 1600 / 1000) = 800,
    // height 600.
    const Rect next{P.x + nearestWhole((selection.x - drawn.x) * P.width / drawn.width),
                    P.y + nearestWhole((selection.y - drawn.y) * P.height / drawn.height),
                    // The size goes through a per-mille ratio of the drawn size.
                    nearestWhole(nearestWhole(selection.width * 1000 / drawn.width) * P.width / 1000),
                    nearestWhole(nearestWhole(selection.height * 1000 / drawn.height) * P.height / 1000)};
    if (next.width <= 0 || next.height <= 0)
        return false;
    // The first zoom puts the whole picture in first, so undo can go back to it.
    if (history_.empty())
        history_.push_back(whole);
    cropSourceRect_ = previousSourceRect_ = next;
    // Entries after the current one are dropped, so a new zoom ends any redo.
    history_.resize(std::size_t(currentCropIndex_) + 1);
    history_.push_back(next);
    ++currentCropIndex_;
    return true;
}

void KLDigitalZoomModel::undo()
{
    if (currentCropIndex_ < 1 || history_.empty())
        return;
    --currentCropIndex_;
    // Going back to entry 0 sets the whole-picture rectangle, not kNoRect, so isZoomed() stays
    // true.
    cropSourceRect_ = previousSourceRect_ = history_[std::size_t(currentCropIndex_)];
}

void KLDigitalZoomModel::redo()
{
    if (currentCropIndex_ + 1 >= std::int64_t(history_.size()))
        return;
    ++currentCropIndex_;
    cropSourceRect_ = previousSourceRect_ = history_[std::size_t(currentCropIndex_)];
}

void KLDigitalZoomModel::clear()
{
    history_.clear();
    currentCropIndex_ = 0;
    // kNoRect makes the next selection measure against the whole picture again.
    cropSourceRect_ = previousSourceRect_ = kNoRect;
}

KLDigitalZoomModel::ClickGoChange KLDigitalZoomModel::forceDisable()
{
    clear();
    // Restoring comes before crop mode is turned off, and the change is returned so the caller can
    // update the check mark.
    const ClickGoChange change = restoreClickGo();
    bIsCropEnable_ = false;
    return change;
}

std::optional<KLDigitalZoomModel::ClickGoTarget> KLDigitalZoomModel::clickGoTarget(Point point, Size viewSize,
                                                                                  Size picture) const
{
    if (!bClickGoEnable_ || picture.isEmpty())
        return std::nullopt;
    // The whole picture is measured here, not the zoom rectangle.
    const Rect drawn = pictureRectangle(viewSize, picture, PictureScaling::ProportionallyUpOrDown);
    if (drawn.isEmpty())
        return std::nullopt;
    // Every edge belongs to the picture here.
    if (point.x < drawn.minX() || point.y < drawn.minY() || point.x > drawn.maxX() || point.y > drawn.maxY())
        return std::nullopt;
    const float x = float(640 / drawn.width * (point.x - drawn.x));
    // y is flipped, so the top edge gives 480 and the bottom gives 0.
    const float y = float((drawn.height - (point.y - drawn.y)) * 480 / drawn.height);
    return ClickGoTarget{std::int64_t(x), std::int64_t(y)};
}
