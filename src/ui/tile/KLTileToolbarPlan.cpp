#include "ui/tile/KLTileToolbarPlan.h"

#include "ui/widgets/KLButtonStrip.h"

#include <algorithm>
#include <cmath>

namespace wp::ui::tiletoolbar {

QString imageName(qint64 tag)
{
    switch (tag) {
    case ManualRecord: return QStringLiteral("ManualRecord");
    case Audio: return QStringLiteral("Audio");
    case SnapShot: return QStringLiteral("SnapShot");
    case DigitalZoom: return QStringLiteral("Digital Zoom");
    case InstantPlayback: return QStringLiteral("Instant Playback");
    case CameraConfig: return QStringLiteral("Camera Config");
    case CameraInfo: return QStringLiteral("Camera Info");
    case Ptz: return QStringLiteral("PTZ");
    case Preset: return QStringLiteral("Preset");
    case PtzUp: return QStringLiteral("ptzUp");
    case PtzDown: return QStringLiteral("ptzDown");
    case PtzLeft: return QStringLiteral("ptzLeft");
    case PtzRight: return QStringLiteral("ptzRight");
    case PtzFar: return QStringLiteral("ptzFar");
    case PtzNear: return QStringLiteral("ptzNear");
    case PtzClose: return QStringLiteral("gtk_close");
    case ClearZoom: return QStringLiteral("ClearDGZ");
    case UndoZoom: return QStringLiteral("UndoDGZ");
    case RedoZoom: return QStringLiteral("RedoDGZ");
    default: return QString();
    }
}

qint64 reaction(qint64 tag)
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
    result.cropBtnBeginIndex = qint64(tags.size());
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

bool contains(const std::vector<qint64> &tags, qint64 tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void remove(std::vector<qint64> &tags, qint64 tag)
{
    tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
}

void insertAt(std::vector<qint64> &tags, qint64 position, qint64 tag)
{
    if (contains(tags, tag))
        return;
    const auto at = std::clamp<qint64>(position, 0, qint64(tags.size()));
    tags.insert(tags.begin() + at, tag);
}

} // namespace

void applyZoomButtonRule(std::vector<qint64> &tags, qint64 begin, bool setUp, qint64 historyLength, qint64 index)
{
    if (historyLength == 0) {
        if (setUp)
            insertAt(tags, begin, DigitalZoom);
        remove(tags, ClearZoom);
        remove(tags, UndoZoom);
        remove(tags, RedoZoom);
        return;
    }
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

Rect initialButtonFrame(qint64 position)
{
    return {6 + kButtonPitch * double(position), 6, kButtonSize, kButtonSize};
}

Layout layoutToolbar(qint64 count, double tileWidth)
{
    Layout layout;
    layout.floatingViewWidth = kButtonPitch * double(count) + 6;
    if (count < 1)
        return layout;
    qint64 perRow = count, rows = 1;
    if (tileWidth < layout.floatingViewWidth) {
        perRow = qint64(std::floor((tileWidth - 6) / kButtonPitch));
        if (perRow < 1)
            return layout;
        layout.floatingViewWidth = tileWidth;
        rows = (count + perRow - 1) / perRow;
    }
    layout.placed = true;
    layout.floatingViewHeight = kToolbarRowHeight * double(rows);
    const qint64 firstRow = count % perRow == 0 ? perRow : count % perRow;
    for (qint64 i = 0; i < count; ++i) {
        qint64 row = 0, column = i;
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
