#pragma once

#include <QtGlobal>

class KLVideoViewController;

// What the playback panel reads of the main window that holds it.
// Threads: main thread only; the window owns the panel and outlives it.
class PlaybackPanelHost {
public:
    virtual ~PlaybackPanelHost() = default;
    // The live tile of the channel, if it has one: its channel record tells
    // whether the user may play the channel back.
    virtual KLVideoViewController *tileOfChannel(qint64 channelIndex) const = 0;
    // Where the playback pane begins in the window: the width of the tree
    // pane beside it, as the window remembers it.
    virtual double playbackDividerPosition() const = 0;
};
