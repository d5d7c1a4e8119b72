/*
 * Builds the playback pane's time panel view and timeline panel, then sizes them to the pane and
 * returns the space left for the playback tile.
 */
#include "ui/playback/PlaybackPanelViews.h"

#include "ui/common/QtCoordinates.h"
#include "ui/scene/NodeSceneView.h"

#include <algorithm>

namespace wp::ui {

PlaybackPanelViews PlaybackPanelViews::build(QWidget *playbackPane)
{
    PlaybackPanelViews v;
    v.leftPanelSKView = new NodeSceneView(playbackPane);
    v.leftPanelSKView->setObjectName(QStringLiteral("leftPanelSKView"));
    v.playback_right_panel = new QWidget(playbackPane);
    v.playback_right_panel->setObjectName(QStringLiteral("playback_right_panel"));
    v.playback_right_panel->setAttribute(Qt::WA_StyledBackground);
    v.playback_right_panel->setStyleSheet(QStringLiteral("#playback_right_panel { background: #1e2226; }"));
    // The timeline view is a child of the right panel, so its frame in layout() is relative to
    // that panel.
    v.skView = new NodeSceneView(v.playback_right_panel);
    v.skView->setObjectName(QStringLiteral("skView"));
    for (NodeSceneView *view : {v.leftPanelSKView, v.skView})
        view->setStyleSheet(QStringLiteral("background: #1e2226;"));
    return v;
}

Rect PlaybackPanelViews::layout(Size pane) const
{
    // Clamped so a narrow pane gives zero width: a 250-wide pane gets 0, not -50.
    const double rightWidth = std::max(0.0, pane.width - kTimePanelWidth);
    setFrame(leftPanelSKView, {0, 0, kTimePanelWidth, kTimePanelHeight});
    setFrame(playback_right_panel, {kTimePanelWidth, 0, rightWidth, kTimePanelHeight});
    // The timeline sits in the middle of its panel's height.
    setFrame(skView, {0, (kTimePanelHeight - kTimelineHeight) / 2, rightWidth, kTimelineHeight});
    // For a 1000 x 600 pane the tile gets {0, 150, 1000, 450}.
    return {0, kTimePanelHeight, pane.width, std::max(0.0, pane.height - kTimePanelHeight)};
}

} // namespace wp::ui
