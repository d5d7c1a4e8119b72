/*
 * Handles the widget side of the image-strip button. The constructor cuts the strip into six state
 * rectangles, and changeButtonStateTo renders the current state's picture and, for toggling
 * buttons, its tooltip. The pointer handlers feed buttonState_ through the buttonstrip functions.
 * A left press sets tracking_ and moves update lastInside_; the release uses both to decide
 * whether the delegate hears a click. Hit tests run in window coordinates through the delegate's
 * conversion.
 */
#include "ui/widgets/KLCustomizedButton.h"

#include "ui/common/QtCoordinates.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/common/UiStrings.h"
#include "ui/widgets/KLButtonStrip.h"
#include "ui/widgets/KLCustomButtonDelegate.h"

#include <QMouseEvent>
#include <QPainter>

using namespace wp::ui;

KLCustomizedButton::KLCustomizedButton(const Rect &frame, const QString &imageName, qint64 statesCount,
                                       qint64 reactToSelection, QWidget *parent)
    : QWidget(parent), reactToSelection_(reactToSelection), imageName_(imageName)
{
    setAttribute(Qt::WA_Hover);
    setFrame(this, frame);
    setToolTip(localized(imageName));
    // Only toggling buttons switch tooltips: the image name while Normal, and the name with
    // "Disable" added while Selected.
    if (reactToSelection_ == buttonstrip::Toggles) {
        enableStateTooltip = imageName;
        disableStateTooltip = imageName + QStringLiteral("Disable");
    }
    cgImageRef = UiImageLibrary::image(imageName);
    const double pointWidth = UiImageLibrary::size(imageName).width();
    // A frame count other than 1, 3, 4 or 6 gives empty rectangles, which render no picture, so
    // the button draws nothing.
    imageRects_ = buttonstrip::stripRects(statesCount, pointWidth, cgImageRef.width(), cgImageRef.height());
    // buttonState_ already holds 0, but this call is what builds the first picture and tooltip.
    changeButtonStateTo(buttonstrip::Normal);
}

KLCustomizedButton::~KLCustomizedButton() = default;

void KLCustomizedButton::changeButtonStateTo(qint64 state)
{
    // A state outside 0 to 5 draws with the Normal rectangle but is still stored as given.
    const Rect &rect = imageRects_[std::size_t(buttonstrip::rectIndexForState(state))];
    if (reactToSelection_ == buttonstrip::Toggles) {
        if (state == buttonstrip::Normal)
            setToolTip(localized(enableStateTooltip));
        else if (state == buttonstrip::Selected)
            setToolTip(localized(disableStateTooltip));
    }
    QImage picture;
    if (!rect.isEmpty() && !cgImageRef.isNull()) {
        // The picture takes the rectangle's size, which is the whole strip's pixel width, not one
        // frame's.
        picture = QImage(int(rect.width), int(rect.height), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // The rectangle's y is measured from the bottom; the strip fills the
        // picture's height, so only x moves it.
        painter.drawImage(QPointF(rect.x, picture.height() - rect.y - rect.height), cgImageRef);
    }
    // When nothing is rendered, the old picture is still replaced by a null one, so the button
    // goes blank rather than stale.
    image_ = picture;
    buttonState_ = state;
    update();
}

QSize KLCustomizedButton::sizeHint() const
{
    return size();
}

void KLCustomizedButton::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    // The picture is as wide as the strip; the button shows its centre.
    painter.drawImage(QPointF((width() - image_.width()) / 2.0, (height() - image_.height()) / 2.0), image_);
}

void KLCustomizedButton::enterEvent(QEnterEvent *)
{
    const qint64 next = buttonstrip::afterEnter(buttonState_, reactToSelection_);
    // Entering a selected button that does not toggle keeps Selected but still rebuilds its
    // picture.
    if (next != buttonState_ || buttonState_ == buttonstrip::Selected)
        changeButtonStateTo(next);
}

void KLCustomizedButton::leaveEvent(QEvent *)
{
    const qint64 next = buttonstrip::afterExit(buttonState_);
    if (next != buttonState_)
        changeButtonStateTo(next);
}

void KLCustomizedButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    tracking_ = true;
    changeButtonStateTo(buttonstrip::afterPress(buttonState_, reactToSelection_));
    // The press point itself is tested, so a press with no later move is judged where it landed.
    lastInside_ = isInside(event->position());
}

void KLCustomizedButton::mouseMoveEvent(QMouseEvent *event)
{
    if (tracking_)
        lastInside_ = isInside(event->position());
}

void KLCustomizedButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release with no tracked left press, such as a right-button release, is ignored.
    if (!tracking_ || event->button() != Qt::LeftButton)
        return;
    tracking_ = false;
    const auto release = buttonstrip::afterRelease(buttonState_, reactToSelection_, lastInside_);
    // A release outside the button keeps the current state and reports no click.
    if (!release.clicked)
        return;
    if (release.state != buttonState_ || release.state == buttonstrip::Selected)
        changeButtonStateTo(release.state);
    if (delegate_)
        delegate_->customBtnClickedInside(this);
}

bool KLCustomizedButton::isInside(const QPointF &localPosition)
{
    // Frame and pointer both end in the window's bottom-left coordinates, so a delegate that
    // refines the conversion moves the hit area too.
    const Rect inWindow = delegate_ ? delegate_->convertRectToMainWindow(frameOf(this), this) : Rect{};
    const QWidget *top = window();
    const Point pointer = toBottomLeft(mapTo(top, localPosition), top->height());
    return inWindow.contains(pointer);
}
