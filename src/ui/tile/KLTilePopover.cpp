/*
 * A frameless Qt::Popup frame, which Qt closes on a click outside it, holding one content view
 * inset by kMargin on every side; setContentSize resizes the frame to the content plus both
 * margins. showNextTo turns the sender's rectangle into global coordinates, showBeside picks the
 * window and screen that bound the popover, and the static originBeside computes where it goes.
 */
#include "ui/tile/KLTilePopover.h"

#include "ui/common/QtCoordinates.h"
#include "ui/common/UiFonts.h"
#include "ui/common/UiImageLibrary.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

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
    // The content view starts with its width and zero height until the owner sets the height.
    setContentSize(contentWidth, 0);
}

void KLTilePopover::setContentHeight(double height)
{
    setContentSize(content_->width(), height);
}

void KLTilePopover::setContentSize(double width, double height)
{
    content_->setGeometry(kMargin, kMargin, int(width), int(height));
    // Width 230 and height 78 put the content at (6, 6) and make the popover 242 by 90.
    resize(int(width) + 2 * kMargin, int(height) + 2 * kMargin);
}

void KLTilePopover::showNextTo(const QWidget *sender)
{
    if (!sender) {
        show();
        return;
    }
    showBeside(QRect(sender->mapToGlobal(QPoint(0, 0)), sender->size()), sender);
}

void KLTilePopover::showBeside(const QRect &anchor, const QWidget *inside)
{
    if (!inside)
        inside = parentWidget();
    const QWidget *window = inside ? inside->window() : nullptr;
    // A popover opened from another one stays inside the window they both belong to.
    while (window && window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    // Without a window, the screen under the anchor's centre is used; with no screen at all the
    // area is an invalid rectangle.
    const QScreen *screen = window ? window->screen() : QGuiApplication::screenAt(anchor.center());
    const QRect screenArea = screen ? screen->availableGeometry() : QRect();
    move(originBeside(anchor, size(), window ? window->geometry() : screenArea, screenArea));
    show();
}

// Example: an anchor at (100, 200), 40 by 30, gives x 140 and y 214 - 45 = 169 for a 242 by 90
// popover; in a window at (0, 0), 300 by 800, the right side overflows and the left has no room,
// so x is clamped to 300 - 242 = 58.
QPoint KLTilePopover::originBeside(const QRect &anchor, const QSize &size, const QRect &window, const QRect &screen)
{
    const bool fitsWindow = window.width() >= size.width() && window.height() >= size.height();
    const QRect area = fitsWindow || !screen.isValid() ? window : screen;
    int x = anchor.right() + 1;
    if (x + size.width() - 1 > area.right() && anchor.left() - size.width() >= area.left())
        x = anchor.left() - size.width();
    const int y = anchor.center().y() - size.height() / 2;
    // Raising the upper bound to the lower one pins a popover larger than the area to its left or
    // top edge.
    const auto inside = [](int at, int low, int high) { return std::clamp(at, low, std::max(low, high)); };
    return {inside(x, area.left(), area.right() + 1 - size.width()),
            inside(y, area.top(), area.bottom() + 1 - size.height())};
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
    // The same name again does not reload the pixmap.
    if (name == imageName_)
        return;
    imageName_ = name;
    setPixmap(name.isEmpty() ? QPixmap() : UiImageLibrary::pixmap(name, devicePixelRatioF()));
}
