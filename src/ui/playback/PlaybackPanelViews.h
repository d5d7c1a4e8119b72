#pragma once

#include "ui/common/Geometry.h"

class QWidget;

namespace wp::ui {

class NodeSceneView;

// The playback pane's own views below the playback tile: on the left the
// time panel's scene view, on the right `playback_right_panel` with the
// timeline's scene view. Object names are the outlets' names. The pane's
// frames come from layout(), which the controller runs on every resize.
struct PlaybackPanelViews {
    // The time panel scene's size, shown one to one.
    static constexpr double kTimePanelWidth = 300;
    static constexpr double kTimePanelHeight = 150;
    // The timeline view's height: it shows its 80-unit scene at 1.4 px a
    // unit, so that hour labels can be read and buttons hit.
    static constexpr double kTimelineHeight = 112;

    QWidget *playback_right_panel = nullptr;
    NodeSceneView *skView = nullptr;
    NodeSceneView *leftPanelSKView = nullptr;

    // Builds the views in `playbackPane`, in front of what it holds.
    static PlaybackPanelViews build(QWidget *playbackPane);
    // Places the views in a pane of that size and answers the frame left for
    // the playback tile's area, above them.
    Rect layout(Size pane) const;
};

} // namespace wp::ui
