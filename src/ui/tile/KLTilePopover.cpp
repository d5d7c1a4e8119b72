#include "ui/tile/KLTilePopover.h"

#include "ui/common/QtCoordinates.h"
#include "ui/common/UiFonts.h"
#include "ui/common/UiImageLibrary.h"

#include <QScreen>

using namespace wp::ui;

namespace {

// Space between the popover's border and its content view.
constexpr int kMargin = 6;

const char kPopoverStyle[] = R"(
KLTilePopover { background: #2a2f35; border: 1px solid #4a525c; }
KLMenuRowButton {
    color: #e6e9ed; background: transparent; border: none; border-radius: 3px;
    text-align: left; padding-left: 4px;
}
KLMenuRowButton:hover { background: #4a525c; }
KLMenuRowButton:pressed { background: #2d8cf0; }
)";

} // namespace

KLTilePopover::KLTilePopover(double contentWidth, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), content_(new QWidget(this))
{
    setStyleSheet(QString::fromLatin1(kPopoverStyle));
    setContentSize(contentWidth, 0);
}

void KLTilePopover::setContentHeight(double height)
{
    setContentSize(content_->width(), height);
}

void KLTilePopover::setContentSize(double width, double height)
{
    content_->setGeometry(kMargin, kMargin, int(width), int(height));
    resize(int(width) + 2 * kMargin, int(height) + 2 * kMargin);
}

void KLTilePopover::showNextTo(const QWidget *sender)
{
    if (sender) {
        const QPoint edge = sender->mapToGlobal(QPoint(sender->width(), sender->height() / 2));
        QPoint origin(edge.x(), edge.y() - height() / 2);
        // Stay on the sender's screen.
        if (const QScreen *screen = sender->screen()) {
            const QRect area = screen->availableGeometry();
            origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
        }
        move(origin);
    }
    show();
}

KLMenuRowButton::KLMenuRowButton(const Rect &frame, QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
    setFont(systemFont(13));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFrame(this, frame);
}

KLCheckMarkView::KLCheckMarkView(const Rect &frame, QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFrame(this, frame);
}

void KLCheckMarkView::setImageName(const QString &name)
{
    if (name == imageName_)
        return;
    imageName_ = name;
    setPixmap(name.isEmpty() ? QPixmap() : UiImageLibrary::pixmap(name, devicePixelRatioF()));
}
