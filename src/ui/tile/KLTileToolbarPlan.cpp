/*
 * Pure rules for the tile toolbar: each tag's image name and click reaction, which tags a tile
 * shows under given conditions, how the digital-zoom button gives way to clear, undo and redo
 * buttons, and where buttons sit in one or more rows. Nothing here touches widgets; the toolbar
 * class uses the names, reactions and frames.
 */
#include "ui/tile/KLTileToolbarPlan.h"

#include "ui/widgets/KLButtonStrip.h"

#include <algorithm>
#include <cmath>

namespace wp::ui::tiletoolbar {

std::string imageName(std::int64_t tag)
{
    switch (tag) {
    case ManualRecord: return "ManualRecord";
    case Audio: return "Audio";
    case SnapShot: return "SnapShot";
    case DigitalZoom: return "Digital Zoom";
    case InstantPlayback: return "Instant Playback";
    case CameraConfig: return "Camera Config";
    case CameraInfo: return "Camera Info";
    case Ptz: return "PTZ";
    case Preset: return "Preset";
    case PtzUp: return "ptzUp";
    case PtzDown: return "ptzDown";
    case PtzLeft: return "ptzLeft";
    case PtzRight: return "ptzRight";
    case PtzFar: return "ptzFar";
    case PtzNear: return "ptzNear";
    case PtzClose: return "gtk_close";
    case ClearZoom: return "ClearDGZ";
    case UndoZoom: return "UndoDGZ";
    case RedoZoom: return "RedoDGZ";
    // Any other tag gets an empty name.
    default: return {};
    }
}

std::int64_t reaction(std::int64_t tag)
{
    switch (tag) {
    case ManualRecord:
    case Audio:
    case DigitalZoom: return buttonstrip::Toggles;
    default: return buttonstrip::Momentary;
    }
}

Composition composeToolbar(const Conditions &c)
{
    Composition result;
    auto &tags = result.tags;
    if (c.monitor && c.manualRecordingState >= 2)
        tags.push_back(ManualRecord);
    if (c.audioSupported)
        tags.push_back(Audio);
    if (c.setUp)
        tags.push_back(SnapShot);
    // The zoom buttons start at this index: DigitalZoom, or later the clear, undo and redo buttons
    // that applyZoomButtonRule puts here. ManualRecord and SnapShot before it give 2.
    result.cropBtnBeginIndex = std::int64_t(tags.size());
    if (c.setUp)
        tags.push_back(DigitalZoom);
    if (c.monitor && c.setUp && c.orvo)
        tags.push_back(InstantPlayback);
    if (c.monitor && c.setUp) {
        tags.push_back(CameraConfig);
        tags.push_back(CameraInfo);
    }
    if (c.monitor && c.ptzSupported)
        tags.push_back(Ptz);
    if (c.monitor && c.presetSupported && c.presetCount > 0)
        tags.push_back(Preset);
    return result;
}

namespace {

bool contains(const std::vector<std::int64_t> &tags, std::int64_t tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void remove(std::vector<std::int64_t> &tags, std::int64_t tag)
{
    tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
}

void insertAt(std::vector<std::int64_t> &tags, std::int64_t position, std::int64_t tag)
{
    // A tag already present stays where it is, so repeated calls neither move nor duplicate it.
    if (contains(tags, tag))
        return;
    const auto at = std::clamp<std::int64_t>(position, 0, std::int64_t(tags.size()));
    tags.insert(tags.begin() + at, tag);
}

} // namespace

void applyZoomButtonRule(std::vector<std::int64_t> &tags, std::int64_t begin, bool setUp, std::int64_t historyLength,
                         std::int64_t index)
{
    if (historyLength == 0) {
        if (setUp)
            insertAt(tags, begin, DigitalZoom);
        remove(tags, ClearZoom);
        remove(tags, UndoZoom);
        remove(tags, RedoZoom);
        return;
    }
    // Example with begin 2 and history 3: at index 1, Clear goes to 2, Undo to 3 and Redo to 4; at
    // index 0, Undo is removed and Redo goes to 3; at index 2, Redo is removed.
    remove(tags, DigitalZoom);
    insertAt(tags, begin, ClearZoom);
    const bool undo = index >= 1;
    if (undo)
        insertAt(tags, begin + 1, UndoZoom);
    else
        remove(tags, UndoZoom);
    if (index < historyLength - 1)
        insertAt(tags, undo ? begin + 2 : begin + 1, RedoZoom);
    else
        remove(tags, RedoZoom);
}

Rect initialButtonFrame(std::int64_t position)
{
    // Position n lies n pitches to the right of the inset, all on one row.
    return {6 + kButtonPitch * double(position), 6, kButtonSize, kButtonSize};
}

Layout layoutToolbar(std::int64_t count, double tileWidth)
{
    Layout layout;
    layout.floatingViewWidth = kButtonPitch * double(count) + 6;
    if (count < 1)
        return layout;
    std::int64_t perRow = count, rows = 1;
    // A tile narrower than one row splits the buttons into rows of as many as fit, and the view
    // takes the tile's width.
    if (tileWidth < layout.floatingViewWidth) {
        perRow = std::int64_t(std::floor((tileWidth - 6) / kButtonPitch));
        // Not even one button fits: placed stays false and the one-row width is returned.
        if (perRow < 1)
            return layout;
        layout.floatingViewWidth = tileWidth;
        rows = (count + perRow - 1) / perRow;
    }
    layout.placed = true;
    layout.floatingViewHeight = kToolbarRowHeight * double(rows);
    // The short remainder row goes on top. Example: 7 buttons, 3 per row: rows 3, firstRow 1;
    // button 0 is at row 2 (highest y, the top in bottom-left coordinates), buttons 1 to 3 at row
    // 1, and buttons 4 to 6 at row 0.
    const std::int64_t firstRow = count % perRow == 0 ? perRow : count % perRow;
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t row = 0, column = i;
        if (rows > 1) {
            if (i < firstRow) {
                row = rows - 1;
            } else {
                row = rows - 2 - (i - firstRow) / perRow;
                column = (i - firstRow) % perRow;
            }
        }
        layout.buttonFrames.push_back(
            {6 + kButtonPitch * double(column), 1 + kToolbarRowHeight * double(row), kButtonSize, kButtonSize});
    }
    return layout;
}

} // namespace wp::ui::tiletoolbar
