#include "GeometryPrinting.h"
#include "ui/tile/KLDigitalZoomModel.h"

#include <gtest/gtest.h>

using namespace wp::ui;
using Change = KLDigitalZoomModel::ClickGoChange;

namespace {

const Size kView{400, 400};
const Size kPicture{640, 480}; // drawn 400 x 300 at (0, 50)

KLDigitalZoomModel zoomOn()
{
    KLDigitalZoomModel zoom;
    zoom.switchZoom();
    return zoom;
}

} // namespace

TEST(DigitalZoom, SelectionsBuildAHistoryThatUndoRedoAndANewSelectionWalk)
{
    KLDigitalZoomModel zoom = zoomOn();
    ASSERT_TRUE(zoom.updateCropRect({100, 100, 200, 150}, kView, kPicture));
    EXPECT_EQ(zoom.cropSourceRect(), (Rect{160, 80, 320, 240}));
    EXPECT_EQ(zoom.previousSourceRect(), zoom.cropSourceRect());
    EXPECT_EQ(zoom.cropRectHistoricalArray(), (std::vector<Rect>{{0, 0, 640, 480}, {160, 80, 320, 240}}));
    EXPECT_EQ(zoom.currentCropIndex(), 1);
    EXPECT_TRUE(zoom.isZoomed());

    // The zoomed picture (320 x 240) is drawn 400 x 300 at (0, 50) again: the
    // whole drawn area selects the same rectangle as a new entry.
    ASSERT_TRUE(zoom.updateCropRect({0, 50, 400, 300}, kView, kPicture));
    EXPECT_EQ(zoom.cropSourceRect(), (Rect{160, 80, 320, 240}));
    EXPECT_EQ(zoom.currentCropIndex(), 2);
    // A quarter of it, from its bottom-left corner.
    ASSERT_TRUE(zoom.updateCropRect({0, 50, 200, 150}, kView, kPicture));
    EXPECT_EQ(zoom.cropSourceRect(), (Rect{160, 80, 160, 120}));
    EXPECT_EQ(zoom.currentCropIndex(), 3);

    zoom.undo();
    zoom.undo();
    zoom.undo();
    EXPECT_EQ(zoom.currentCropIndex(), 0);
    EXPECT_EQ(zoom.cropSourceRect(), (Rect{0, 0, 640, 480}));
    zoom.undo(); // nothing before the whole picture
    EXPECT_EQ(zoom.currentCropIndex(), 0);
    zoom.redo();
    EXPECT_EQ(zoom.cropSourceRect(), (Rect{160, 80, 320, 240}));

    // A new selection drops the entries after the one shown.
    ASSERT_TRUE(zoom.updateCropRect({200, 50, 200, 300}, kView, kPicture));
    EXPECT_EQ(zoom.cropRectHistoricalArray(),
              (std::vector<Rect>{{0, 0, 640, 480}, {160, 80, 320, 240}, {320, 80, 160, 240}}));
    EXPECT_EQ(zoom.currentCropIndex(), 2);
    zoom.redo(); // nothing after the last entry
    EXPECT_EQ(zoom.currentCropIndex(), 2);

    // Clear keeps zoom on, with nothing cut.
    zoom.clear();
    EXPECT_TRUE(zoom.bIsCropEnable());
    EXPECT_FALSE(zoom.isZoomed());
    EXPECT_TRUE(zoom.cropRectHistoricalArray().empty());
    EXPECT_EQ(zoom.cropSourceRect(), KLDigitalZoomModel::kNoRect);
    EXPECT_EQ(zoom.previousSourceRect(), KLDigitalZoomModel::kNoRect);
}

TEST(DigitalZoom, SelectionsThatChangeNothing)
{
    KLDigitalZoomModel off;
    EXPECT_FALSE(off.updateCropRect({100, 100, 200, 150}, kView, kPicture)) << "zoom off";
    KLDigitalZoomModel zoom = zoomOn();
    EXPECT_FALSE(zoom.updateCropRect({100, 100, 0, 150}, kView, kPicture)) << "a click";
    EXPECT_FALSE(zoom.updateCropRect({100, 100, 200, 0.2}, kView, kPicture)) << "rounds to no height";
    EXPECT_FALSE(zoom.updateCropRect({100, 100, 200, 150}, kView, {})) << "no picture yet";
    EXPECT_TRUE(zoom.cropRectHistoricalArray().empty());
    EXPECT_EQ(zoom.previousSourceRect(), KLDigitalZoomModel::kNoRect);

    // Not held to the picture: a selection beyond it reaches beyond it.
    ASSERT_TRUE(zoom.updateCropRect({300, 300, 200, 200}, kView, kPicture));
    EXPECT_EQ(zoom.cropSourceRect(), (Rect{480, 400, 320, 320}));
}

TEST(DigitalZoom, MouseActionByPlaceAndMode)
{
    KLDigitalZoomModel plain;
    KLDigitalZoomModel zoom = zoomOn();
    KLDigitalZoomModel clickGo;
    clickGo.updateClickGoCapability(true, true);
    KLDigitalZoomModel zoomed = zoomOn();
    ASSERT_TRUE(zoomed.updateCropRect({100, 100, 200, 150}, kView, kPicture));

    struct Case {
        const char *what;
        const KLDigitalZoomModel &model;
        Point point;
        Size picture;
        std::int64_t action;
    } cases[] = {
        {"inside, nothing on", plain, {200, 200}, kPicture, 0},
        {"inside, zoom on", zoom, {200, 200}, kPicture, 2},
        {"inside, click-and-go on", clickGo, {200, 200}, kPicture, 3},
        {"bottom-left corner belongs", zoom, {0, 50}, kPicture, 2},
        {"top edge does not", zoom, {200, 350}, kPicture, 1},
        {"right edge does not", zoom, {400, 200}, kPicture, 1},
        {"letter-box band, zoom on", zoom, {200, 20}, kPicture, 1},
        {"letter-box band, click-and-go on", clickGo, {200, 380}, kPicture, 1},
        {"no picture yet", zoom, {200, 200}, {}, 1},
        // Zoomed into 320 x 240: measured against that rectangle's drawing.
        {"zoomed, inside", zoomed, {200, 60}, kPicture, 2},
        {"zoomed, band", zoomed, {200, 40}, kPicture, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.model.getMouseAction(c.point, kView, c.picture), c.action) << c.what;
}

TEST(DigitalZoom, ClickGoMapsToThe640By480SpaceFromTheTop)
{
    KLDigitalZoomModel clickGo;
    clickGo.updateClickGoCapability(true, true);
    using Target = KLDigitalZoomModel::ClickGoTarget;
    struct Case {
        Point point;
        std::optional<Target> target;
    } cases[] = {
        {{200, 200}, Target{320, 240}}, // centre
        {{0, 350}, Target{0, 0}},       // top-left corner
        {{400, 50}, Target{640, 480}},  // bottom-right corner belongs too
        {{0.99, 349.4}, Target{1, 0}},  // cut towards zero
        {{200, 40}, std::nullopt},      // below the picture
        {{200, 350.5}, std::nullopt},   // above it
    };
    for (const Case &c : cases) {
        const auto target = clickGo.clickGoTarget(c.point, kView, kPicture);
        EXPECT_EQ(target, c.target) << c.point.x << ", " << c.point.y;
    }
    EXPECT_FALSE(clickGo.clickGoTarget({200, 200}, kView, {})) << "no picture yet";
    KLDigitalZoomModel off;
    EXPECT_FALSE(off.clickGoTarget({200, 200}, kView, kPicture)) << "click-and-go off";
}

TEST(DigitalZoom, ZoomAndClickGoExcludeEachOther)
{
    KLDigitalZoomModel zoom;
    zoom.updateClickGoCapability(true, true);
    ASSERT_TRUE(zoom.bClickGoEnable());

    EXPECT_EQ(zoom.switchZoom(), Change::Suspended);
    EXPECT_FALSE(zoom.bClickGoEnable());
    EXPECT_TRUE(zoom.bTempDisableClickGo());
    EXPECT_EQ(zoom.getMouseAction({200, 200}, kView, kPicture), 2);

    // A capability update does not undo the suspension.
    zoom.updateClickGoCapability(true, true);
    EXPECT_FALSE(zoom.bClickGoEnable());
    EXPECT_EQ(zoom.getMouseAction({200, 200}, kView, kPicture), 2);

    EXPECT_EQ(zoom.switchZoom(), Change::Restored);
    EXPECT_TRUE(zoom.bClickGoEnable());
    EXPECT_FALSE(zoom.bTempDisableClickGo());

    // Ending zoom by force brings it back as well, history and all gone.
    zoom.switchZoom();
    ASSERT_TRUE(zoom.updateCropRect({100, 100, 200, 150}, kView, kPicture));
    EXPECT_EQ(zoom.forceDisable(), Change::Restored);
    EXPECT_FALSE(zoom.bIsCropEnable());
    EXPECT_TRUE(zoom.bClickGoEnable());
    EXPECT_TRUE(zoom.cropRectHistoricalArray().empty());
    EXPECT_EQ(zoom.currentCropIndex(), 0);

    // With click-and-go switched off by the user, zoom suspends nothing; a
    // capability update turns it on again.
    zoom.setBClickGoEnable(false);
    EXPECT_EQ(zoom.switchZoom(), Change::None);
    EXPECT_EQ(zoom.switchZoom(), Change::None);
    zoom.updateClickGoCapability(true, true);
    EXPECT_TRUE(zoom.bClickGoEnable());

    // A camera that loses click-and-go while zoom suspends it has nothing to
    // bring back.
    zoom.switchZoom();
    zoom.updateClickGoCapability(true, false);
    EXPECT_EQ(zoom.switchZoom(), Change::None);
    EXPECT_FALSE(zoom.bClickGoEnable());
}
