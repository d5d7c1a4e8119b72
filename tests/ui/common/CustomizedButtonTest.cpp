#include "ui/common/QtCoordinates.h"
#include "ui/widgets/KLButtonStrip.h"
#include "ui/widgets/KLCustomButtonDelegate.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace wp::ui;
namespace strip = wp::ui::buttonstrip;

TEST(ButtonStrip, OffsetsPutEachStatesFrameInTheCentre)
{
    const double S = 120; // strip width in points
    struct Case {
        qint64 frames;
        std::vector<double> x; // per state
    } cases[] = {
        {1, {0, 0, 0, 0, 0, 0}},
        {3, {S / 3, 0, -S / 3, -S / 3, 0, S / 3}},
        {4, {3 * S / 8, S / 8, -S / 8, -3 * S / 8, -3 * S / 8, -3 * S / 8}},
        {6, {5 * S / 12, 3 * S / 12, S / 12, -S / 12, -3 * S / 12, -5 * S / 12}},
    };
    for (const Case &c : cases) {
        const auto rects = strip::stripRects(c.frames, S, S, 38);
        for (std::size_t s = 0; s < 6; ++s)
            EXPECT_EQ(rects[s], (Rect{c.x[s], 0, S, 38})) << c.frames << " frames, state " << s;
    }
    for (qint64 odd : {0, 2, 5, 7})
        for (const Rect &r : strip::stripRects(odd, S, S, 38))
            EXPECT_TRUE(r.isEmpty()) << odd << " frames";
}

TEST(ButtonStrip, PointerEventsMoveTheStatesAsTheToolbarExpects)
{
    enum Event { Enter, Exit, Press, ReleaseIn, ReleaseOut };
    struct Case {
        qint64 behaviour, state;
        Event event;
        qint64 after;
        bool clicked;
    } cases[] = {
        // Entering
        {0, 0, Enter, 1, false}, {1, 3, Enter, 3, false}, {2, 3, Enter, 4, false}, {0, 2, Enter, 2, false},
        // Leaving
        {0, 1, Exit, 0, false}, {0, 2, Exit, 0, false}, {2, 4, Exit, 3, false}, {2, 5, Exit, 3, false},
        {1, 3, Exit, 3, false}, {0, 0, Exit, 0, false},
        // Pressing
        {0, 0, Press, 2, false}, {0, 1, Press, 2, false}, {2, 4, Press, 5, false}, {2, 3, Press, 5, false},
        {1, 3, Press, 3, false},
        // Releasing inside reports, outside changes nothing
        {0, 2, ReleaseIn, 0, true}, {1, 2, ReleaseIn, 3, true}, {2, 2, ReleaseIn, 3, true},
        {2, 5, ReleaseIn, 0, true}, {1, 3, ReleaseIn, 3, true},
        {0, 2, ReleaseOut, 2, false}, {2, 5, ReleaseOut, 5, false},
    };
    for (const Case &c : cases) {
        qint64 after = -1;
        bool clicked = false;
        switch (c.event) {
        case Enter: after = strip::afterEnter(c.state, c.behaviour); break;
        case Exit: after = strip::afterExit(c.state); break;
        case Press: after = strip::afterPress(c.state, c.behaviour); break;
        case ReleaseIn:
        case ReleaseOut: {
            const auto r = strip::afterRelease(c.state, c.behaviour, c.event == ReleaseIn);
            after = r.state;
            clicked = r.clicked;
            break;
        }
        }
        EXPECT_EQ(after, c.after) << "behaviour " << c.behaviour << " state " << c.state << " event " << c.event;
        EXPECT_EQ(clicked, c.clicked) << "behaviour " << c.behaviour << " state " << c.state << " event " << c.event;
    }
}

namespace {

struct ClickCounter : KLCustomButtonDelegate {
    std::vector<KLCustomizedButton *> clicks;
    void customBtnClickedInside(KLCustomizedButton *sender) override { clicks.push_back(sender); }
};

void send(QWidget *to, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, to->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

void enter(QWidget *to)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(to, &event);
}

void leave(QWidget *to)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(to, &event);
}

QRgb centre(KLCustomizedButton &button)
{
    const QImage shot = button.grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffffu;
}

} // namespace

TEST(CustomizedButton, EachStateShowsItsFrameOfTheStrip)
{
    const QRgb colour[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0xff00ff, 0x00ffff};
    struct Case {
        qint64 frames;
        std::vector<int> frameOfState;
    } cases[] = {
        {1, {0, 0, 0, 0, 0, 0}},
        {3, {0, 1, 2, 2, 1, 0}},
        {4, {0, 1, 2, 3, 3, 3}},
        {6, {0, 1, 2, 3, 4, 5}},
    };
    QWidget parent;
    parent.resize(100, 50);
    for (const Case &c : cases) {
        KLCustomizedButton button(Rect{0, 0, 10, 8}, QStringLiteral("testStrip%1").arg(c.frames), c.frames, 0,
                                  &parent);
        for (qint64 state = 0; state < 6; ++state) {
            button.changeButtonStateTo(state);
            EXPECT_EQ(centre(button), colour[c.frameOfState[std::size_t(state)]])
                << c.frames << " frames, state " << state;
        }
        button.changeButtonStateTo(9); // an unknown state draws as normal but is kept
        EXPECT_EQ(centre(button), colour[0]);
        EXPECT_EQ(button.buttonState(), 9);
    }
    // Five frames is no layout of the strip: nothing is drawn.
    KLCustomizedButton five(Rect{0, 0, 10, 8}, QStringLiteral("testStrip5"), 5, 0, &parent);
    EXPECT_TRUE(five.currentImage().isNull());
    KLCustomizedButton missing(Rect{0, 0, 10, 8}, QStringLiteral("noSuchImage"), 4, 0, &parent);
    EXPECT_TRUE(missing.currentImage().isNull());
}

TEST(CustomizedButton, AClickIsReportedOnlyWhenReleasedInside)
{
    QWidget window;
    window.resize(300, 200);
    QWidget container(&window);
    container.setGeometry(50, 20, 200, 100);
    ClickCounter owner;
    KLCustomizedButton button(Rect{12, 51, 49, 44}, QStringLiteral("testStrip4"), 4, 0, &container);
    button.setDelegate(&owner);
    EXPECT_EQ(button.geometry(), QRect(12, 5, 49, 44));

    // Press and release without moving: one click, back to normal.
    enter(&button);
    send(&button, QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(button.buttonState(), 2);
    send(&button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(button.buttonState(), 0);

    // Press inside, drag out, release: nothing, and the pressed picture stays
    // until the pointer leaves.
    send(&button, QEvent::MouseButtonPress, {10, 10});
    send(&button, QEvent::MouseMove, {60, 10});
    send(&button, QEvent::MouseButtonRelease, {60, 10});
    EXPECT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(button.buttonState(), 2);
    leave(&button);
    EXPECT_EQ(button.buttonState(), 0);

    // The right edge is outside (half-open), the left edge inside.
    send(&button, QEvent::MouseButtonPress, {49, 10});
    send(&button, QEvent::MouseButtonRelease, {49, 10});
    EXPECT_EQ(owner.clicks.size(), 1u);
    leave(&button);
    send(&button, QEvent::MouseButtonPress, {0, 10});
    send(&button, QEvent::MouseButtonRelease, {0, 10});
    EXPECT_EQ(owner.clicks.size(), 2u);

    // Without a delegate nothing counts as inside.
    button.setDelegate(nullptr);
    send(&button, QEvent::MouseButtonPress, {10, 10});
    send(&button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(button.buttonState(), 2);
}

TEST(CustomizedButton, DefaultConversionGivesTheFrameInTheWindow)
{
    QWidget window;
    window.resize(300, 200);
    QWidget container(&window);
    container.setGeometry(50, 20, 200, 100); // bottom-left origin (50, 80) in the window
    KLCustomizedButton button(Rect{12, 51, 49, 44}, QStringLiteral("testStrip4"), 4, 0, &container);
    ClickCounter owner;
    EXPECT_EQ(owner.convertRectToMainWindow(frameOf(&button), &button), (Rect{62, 131, 49, 44}));
}

TEST(CustomizedButton, ATogglingButtonSwitchesItsTooltipWithItsState)
{
    QWidget window;
    window.resize(100, 100);
    ClickCounter owner;
    KLCustomizedButton button(Rect{0, 0, 26, 38}, QStringLiteral("testStrip6"), 6, 2, &window);
    button.setDelegate(&owner);
    const QString enabled = button.toolTip();
    EXPECT_EQ(enabled, QStringLiteral("testStrip6"));

    const auto click = [&] {
        send(&button, QEvent::MouseButtonPress, {5, 5});
        send(&button, QEvent::MouseButtonRelease, {5, 5});
    };
    click();
    EXPECT_EQ(button.buttonState(), 3);
    EXPECT_EQ(button.toolTip(), QStringLiteral("testStrip6Disable"));
    enter(&button);
    EXPECT_EQ(button.buttonState(), 4);
    click();
    EXPECT_EQ(button.buttonState(), 0);
    EXPECT_EQ(button.toolTip(), enabled);
    EXPECT_EQ(owner.clicks.size(), 2u);
}

TEST(CustomizedButton, AStaysSelectedButtonReportsEveryClickAndStaysSelected)
{
    QWidget window;
    window.resize(100, 100);
    ClickCounter owner;
    KLCustomizedButton button(Rect{0, 0, 40, 38}, QStringLiteral("testStrip4"), 4, 1, &window);
    button.setDelegate(&owner);
    for (int i = 0; i < 2; ++i) {
        send(&button, QEvent::MouseButtonPress, {5, 5});
        send(&button, QEvent::MouseButtonRelease, {5, 5});
        EXPECT_EQ(button.buttonState(), 3);
    }
    EXPECT_EQ(owner.clicks.size(), 2u);
}
