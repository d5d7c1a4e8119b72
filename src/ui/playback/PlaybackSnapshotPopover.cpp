/*
 * Builds the seek preview as a styled box with a fixed-size thumbnail label above a read-only,
 * centred time field. The panel fills the field through txtfieldSeekTimeStamp() and the picture
 * through setThumbnail(), which shows a valid pixmap or clears and hides the label.
 */
#include "ui/playback/PlaybackSnapshotPopover.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The thumbnails are written at the picture's own aspect; 16:9 is the common one.
constexpr QSize kThumbnailSize(192, 108);

} // namespace

PlaybackSnapshotPopover::PlaybackSnapshotPopover(QWidget *parent)
    : QWidget(parent),
      txtfieldSeekTimeStamp_(new QLineEdit(this)),
      imgvPlaybackSnapshot_(new QLabel(this))
{
    setObjectName(QStringLiteral("snapshotPopover"));
    // Without this attribute a QWidget subclass does not paint the style sheet's background and
    // border, so the box would have no background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("PlaybackSnapshotPopover { background: #2a2f35; border: 1px solid #4a525c;"
                                 " border-radius: 3px; }"
                                 "QLineEdit { background: transparent; color: #e6e9ed; border: none; }"
                                 "QLabel { background: #1e2226; }"));
    txtfieldSeekTimeStamp_->setObjectName(QStringLiteral("txtfieldSeekTimeStamp"));
    txtfieldSeekTimeStamp_->setReadOnly(true);
    txtfieldSeekTimeStamp_->setAlignment(Qt::AlignCenter);
    // NoFocus keeps the time field from taking keyboard focus.
    txtfieldSeekTimeStamp_->setFocusPolicy(Qt::NoFocus);
    imgvPlaybackSnapshot_->setObjectName(QStringLiteral("imgvPlaybackSnapshot"));
    imgvPlaybackSnapshot_->setFixedSize(kThumbnailSize);
    // Scaled contents stretch any pixmap to the fixed 192 by 108 size, whatever its own aspect.
    imgvPlaybackSnapshot_->setScaledContents(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(imgvPlaybackSnapshot_);
    layout->addWidget(txtfieldSeekTimeStamp_);
}

void PlaybackSnapshotPopover::setThumbnail(const QPixmap &thumbnail)
{
    if (thumbnail.isNull())
        imgvPlaybackSnapshot_->clear();
    else
        imgvPlaybackSnapshot_->setPixmap(thumbnail);
    // The layout skips a hidden widget, so with a null pixmap only the time field is laid out; a
    // valid pixmap brings the label back.
    imgvPlaybackSnapshot_->setHidden(thumbnail.isNull());
}
