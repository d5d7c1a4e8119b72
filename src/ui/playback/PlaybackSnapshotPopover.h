#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPixmap;

// What the timeline's preview shows: the dragged time and the thumbnail
// nearest to it, or the time alone while no thumbnail is near. The playback
// panel writes both while the seek bar is dragged and shows this view in a
// popover window above the pointer until the drag ends. Main thread only.
class PlaybackSnapshotPopover : public QWidget {
    Q_OBJECT

public:
    explicit PlaybackSnapshotPopover(QWidget *parent = nullptr);

    QLineEdit *txtfieldSeekTimeStamp() const { return txtfieldSeekTimeStamp_; }
    QLabel *imgvPlaybackSnapshot() const { return imgvPlaybackSnapshot_; }
    // Shows that thumbnail; a null one hides the picture, so that no earlier
    // one stays on view.
    void setThumbnail(const QPixmap &thumbnail);

private:
    QLineEdit *txtfieldSeekTimeStamp_;
    QLabel *imgvPlaybackSnapshot_;
};
