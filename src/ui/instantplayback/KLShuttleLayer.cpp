/*
 * Builds the shuttle scene and turns pointer events into requests to the delegate. The constructor
 * places the background, frame, bar, pointer (carrying the play button and speed label as its
 * children) and two arrows, and records the bar's centre in centralPoint_. mouseDown notes which
 * named node was pressed in a hold flag. mouseDragged moves a held pointer and steers through
 * steering_. mouseUp turns a released button or arrow into a delegate call and puts the pointer
 * back on the mark of pbSpeed_. isPlaying_ is set only in showPlaying(), and pbSpeed_ and pbDir_
 * only in showMotion(), so what is drawn follows the session rather than the pointer.
 */
#include "ui/instantplayback/KLShuttleLayer.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <cmath>

using namespace wp::ui;

namespace {

// Scene units per step of speed 1.0 along the bar.
constexpr float kUnitsPerSpeed = 7.5f;
// How far from the bar's centre a drag still moves the pointer, and where full speed starts.
constexpr double kDragReach = 125;
// Between 121 and 125 units from the centre a drag still moves the pointer but clamps the speed to
// full. Past 125, dragShuttle ignores the move entirely.
constexpr double kFullSpeedReach = 121;
// The dead zone around the centre that stands for a halt.
constexpr double kStopReach = 1;
// Room between the pointer's button at full speed and the arrow beyond it.
constexpr double kArrowGap = 1;
// The label's text, light on our dark scene rather than black.
constexpr NodeColor kLabelColor{0xe6 / 255.0, 0xe9 / 255.0, 0xed / 255.0, 1};

} // namespace

// Z positions order the drawing: the background keeps its default, the frame is at 4, the bar and
// arrows at 5, and the pointer at 6 so it stays over the bar.
KLShuttleLayer::KLShuttleLayer(Size size, const SceneMetrics &metrics)
    : SceneModel(size, metrics)
{
    const double w = size.width;
    const double h = size.height;
    setBackgroundColor({0, 0, 0, 1});

    auto background = spriteNodeWithImageNamed(QStringLiteral("TimeSliderDlgBk"));
    background->setPosition({w / 2, h / 2});
    // An image with an empty size is left unscaled, so the width and height are never divided by
    // zero.
    if (!background->size().isEmpty()) {
        background->setXScale(w / background->size().width);
        background->setYScale(h / background->size().height);
    }
    addChild(std::move(background));

    auto frame = spriteNodeWithImageNamed(QStringLiteral("shuttleframe"));
    frame->setPosition({w / 2, h / 2});
    frame->setZPosition(4);
    addChild(std::move(frame));

    auto bar = spriteNodeWithImageNamed(QStringLiteral("HSliderBK_00"));
    bar->setName(kShuttleBar);
    bar->setAnchorPoint({0.5, 0.25});
    bar->setPosition({w / 2, h / 2 - 5});
    bar->setZPosition(5);
    const SpriteNode &placedBar = addChild(std::move(bar));
    // The bar is centred on w / 2, and this truncated x is the origin for both the drag and the
    // mark arithmetic; for example, a width of 301 gives 150.
    centralPoint_ = int(std::trunc(w / 2));
    const Point barAt = placedBar.position();
    const Size barSize = placedBar.size();

    auto pointer = spriteNodeWithImageNamed(QStringLiteral("PointerNormal"));
    pointer->setName(kShuttle);
    pointer->setAnchorPoint({0.5, 0});
    // The pointer starts 7.5 left of the centre, which is the mark of speed -1.0. This matches
    // pbSpeed_'s initial value and the label's "-1.0x".
    pointer->setPosition({barAt.x - 7.5, barSize.height / 2 + 60});
    pointer->setZPosition(6);
    auto button = spriteNodeWithImageNamed(QStringLiteral("PauseNormal"));
    const double pointerButtonHalfWidth = button->size().width / 2;
    button->setName(kPlayButton);
    // The pointer is anchored at its bottom centre, so this y puts the button flush with the
    // pointer's top.
    button->setPosition({0, pointer->size().height - button->size().height});
    pointer->addChild(std::move(button));
    auto label = labelNodeWithFontNamed(QStringLiteral("Arial"));
    label->setName(kSpeedLabel);
    label->setText(QStringLiteral("-1.0x"));
    label->setFontSize(13);
    label->setFontColor(kLabelColor);
    label->setPosition({0, 2.5});
    pointer->addChild(std::move(label));
    addChild(std::move(pointer));

    // The arrows stand off the bar's ends by half the pointer's button: at
    // full speed the pointer reaches an end, and its button must not cover
    // the arrow beyond it.
    const double arrowOffset = barSize.width / 2 + pointerButtonHalfWidth + kArrowGap;
    // For example, a 250-wide bar and a 20-wide button give an arrowOffset of 125 + 10 + 1 = 136,
    // so the minus arrow's right edge (anchor 1) sits 136 left of the bar's centre.
    auto minus = spriteNodeWithImageNamed(QStringLiteral("arrow_left_normal"));
    minus->setName(kSpeedMinus);
    minus->setAnchorPoint({1, 0.5});
    minus->setPosition({barAt.x - arrowOffset, barAt.y + 2.5});
    minus->setZPosition(5);
    addChild(std::move(minus));
    auto plus = spriteNodeWithImageNamed(QStringLiteral("arrow_right_normal"));
    plus->setName(kSpeedAdd);
    plus->setAnchorPoint({0, 0.5});
    plus->setPosition({barAt.x + arrowOffset, barAt.y + 2.5});
    plus->setZPosition(5);
    addChild(std::move(plus));
}

KLShuttleLayer::~KLShuttleLayer() = default;

SpriteNode *KLShuttleLayer::sprite(QLatin1String name) const
{
    // Yields null when no child has the name or when that child is not a SpriteNode.
    return dynamic_cast<SpriteNode *>(childNodeWithName(name));
}

SpriteNode *KLShuttleLayer::playButton() const
{
    // The button and label were added to the pointer, not to the scene, so they are looked up
    // through it.
    const SceneNode *pointer = childNodeWithName(kShuttle);
    return pointer ? dynamic_cast<SpriteNode *>(pointer->childNodeWithName(kPlayButton)) : nullptr;
}

void KLShuttleLayer::setSpriteImage(QLatin1String name, const QString &imageName) const
{
    if (SpriteNode *node = sprite(name))
        node->setImageName(imageName);
}

void KLShuttleLayer::setPlayButtonImage(const char *imageName) const
{
    if (SpriteNode *button = playButton())
        button->setImageName(QLatin1String(imageName));
}

// The label shows one decimal and a trailing x: -1 gives "-1.0x" and 2.5 gives "2.5x".
void KLShuttleLayer::setSpeedLabel(float speed) const
{
    const SceneNode *pointer = childNodeWithName(kShuttle);
    if (auto *label = pointer ? dynamic_cast<LabelNode *>(pointer->childNodeWithName(kSpeedLabel)) : nullptr)
        label->setText(QString::asprintf("%.1fx", double(speed)));
}

// The mark lies at centre + 7.5 × speed; speed 2 gives centralPoint_ + 15. This is the same scale
// dragShuttle uses to read a speed from an offset, so a released pointer returns to where a drag
// for that speed would put it.
void KLShuttleLayer::placePointerOnSpeedMark() const
{
    if (SceneNode *pointer = childNodeWithName(kShuttle))
        pointer->setPosition({double(float(centralPoint_) + kUnitsPerSpeed * pbSpeed_), pointer->position().y});
}

QString KLShuttleLayer::nameOfNodeAt(Point point)
{
    const SceneNode *node = nodeAtPoint(point);
    return node ? node->name() : QString();
}

void KLShuttleLayer::mouseDown(Point point)
{
    // Without permission every press is ignored, so no hold flag is set and the later drag and
    // release do nothing either.
    if (!mUserControlPemission_)
        return;
    // At most one hold flag is set per press, and a press on no named node sets none.
    const QString name = nameOfNodeAt(point);
    if (name == kPlayButton) {
        isPlayBtnHold = true;
    } else if (name == kShuttle) {
        isShuttleHold = true;
        steering_.startDrag();
    } else if (name == kSpeedMinus) {
        isSpeedMinus = true;
        setSpriteImage(kSpeedMinus, QStringLiteral("arrow_left_click"));
    } else if (name == kSpeedAdd) {
        isSpeedAdd = true;
        setSpriteImage(kSpeedAdd, QStringLiteral("arrow_right_click.png"));
    }
}

void KLShuttleLayer::mouseMoved(Point point)
{
    // Hover images are shown only while stopped, because during play the button keeps its pause
    // image.
    if (!mUserControlPemission_ || isPlaying_)
        return;
    const QString name = nameOfNodeAt(point);
    // A speed of zero counts as forward (see showMotion), so it uses the images without the R
    // suffix.
    const bool forward = pbDir_ == 1;
    if (name == kShuttle || name == kPlayButton)
        setPlayButtonImage(forward ? "PlayHover" : "PlayHoverR");
    else
        setPlayButtonImage(forward ? "PlayNormal" : "PlayNormalR");
}

void KLShuttleLayer::mouseDragged(Point point)
{
    if (!mUserControlPemission_)
        return;
    KLLogDebug(wpUiInput(), QStringLiteral("touchNode name:%1").arg(nameOfNodeAt(point)));
    dragShuttle(point.x);
}

void KLShuttleLayer::dragShuttle(double x)
{
    const double centre = centralPoint_;
    SceneNode *pointer = childNodeWithName(kShuttle);
    // The drag only counts while the pointer was pressed first and x is within kDragReach of the
    // centre. Otherwise neither the pointer nor the speed changes.
    if (!isShuttleHold || !pointer || x < centre - kDragReach || x > centre + kDragReach)
        return;
    isShuttleMoved = true;
    pointer->setPosition({x, pointer->position().y});

    constexpr float full = wp::ui::ShuttleSteering::kFullSpeed;
    float speed = 0;
    int side = 0;
    // Within one unit of the centre, side and speed both stay 0, which asks for a halt.
    if (x > centre + kStopReach) {
        // The speed is the offset divided by 7.5: x = centre + 30 gives 30 / 0.75 × 0.1 = 4.0.
        // From kFullSpeedReach outward it is clamped to kFullSpeed.
        speed = x >= centre + kFullSpeedReach ? full : float((x - centre) / 0.75 * 0.1);
        side = 1;
    } else if (x < centre - kStopReach) {
        speed = x <= centre - kFullSpeedReach ? -full : float((x - centre) / 0.75 * 0.1);
        side = -1;
    }
    steering_.steer(delegate_, side, speed);
}

void KLShuttleLayer::mouseUp(Point)
{
    if (!mUserControlPemission_)
        return;
    // These flags are cleared before the branches, so every release ends a drag, including one
    // that finishes on the button.
    isShuttleMoved = false;
    isShuttleHold = false;
    // A button release returns early and leaves the pointer where it is.
    if (isPlayBtnHold) {
        releasePlayButton();
        return;
    }
    if (isSpeedAdd || isSpeedMinus)
        releaseSpeedArrow(isSpeedAdd);
    // Let go, the pointer stands at the mark of the speed shown, which moves
    // as the session takes what a drag or an arrow asked for.
    placePointerOnSpeedMark();
    setSpeedLabel(pbSpeed_);
}

// The button shows what the session then does, as the window draws it.
void KLShuttleLayer::releasePlayButton()
{
    isPlayBtnHold = false;
    if (!delegate_)
        return;
    // The choice goes by isPlaying_, which is what the window last showed, not by any request
    // still outstanding.
    if (isPlaying_)
        delegate_->pausePlayback();
    else
        delegate_->startPlayback();
}

// An arrow asks for the next of the speeds the session plays; the label
// shows it once the session has taken it.
void KLShuttleLayer::releaseSpeedArrow(bool faster)
{
    // The arrow's pressed image is swapped back before the step is asked for.
    isSpeedAdd = false;
    isSpeedMinus = false;
    setSpriteImage(faster ? kSpeedAdd : kSpeedMinus,
                   faster ? QStringLiteral("arrow_right_normal.png") : QStringLiteral("arrow_left_normal"));
    if (delegate_)
        delegate_->speedStepped(faster);
}

void KLShuttleLayer::showPlaying(bool playing)
{
    isPlaying_ = playing;
    // Backwards play uses the R images, chosen by pbDir_ as showMotion last set it.
    if (playing)
        setPlayButtonImage("PauseNormal");
    else
        setPlayButtonImage(pbDir_ == 1 ? "PlayNormal" : "PlayNormalR");
}

void KLShuttleLayer::showMotion(double shownSpeed)
{
    pbSpeed_ = float(shownSpeed);
    // Zero is treated as forward.
    pbDir_ = shownSpeed < 0 ? -1 : 1;
    setSpeedLabel(pbSpeed_);
    // A held pointer stays under the mouse; mouseUp or cancelShuttleDrag later puts it on the
    // mark.
    if (!isShuttleHold)
        placePointerOnSpeedMark();
    showPlaying(isPlaying_);
}

void KLShuttleLayer::cancelShuttleDrag()
{
    // Does nothing unless a drag is in progress.
    if (!isShuttleHold)
        return;
    isShuttleHold = false;
    isShuttleMoved = false;
    placePointerOnSpeedMark();
}
