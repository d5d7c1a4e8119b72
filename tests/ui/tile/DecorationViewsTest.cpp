#include "TileFixtures.h"
#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLBackgroundView.h"
#include "ui/tile/KLCameraStatusIcons.h"
#include "ui/tile/KLCameraStatusView.h"
#include "ui/tile/KLCropFrame.h"
#include "ui/tile/KLRedAlarmView.h"
#include "ui/tile/KLViewControllerDelegate.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace wp::ui;

namespace {

// What the view itself draws, over transparency (a top-level grab would add
// the window background).
QImage drawnAlone(QWidget &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(CameraStatusIcons, FollowTheChannelsValuesInOrder)
{
    struct Case {
        ChannelStatusValues values;
        bool monitor;
        bool zoom;
        QStringList names;
    } cases[] = {
        // Set up, nothing active: the three recording icons, off.
        {{true, 0, false, false, false, 0}, true, false,
         {"statusS_D.png", "statusM_D.png", "statusA_D.png"}},
        // Every event bit, audio, continuous PTZ, every recording bit, zoom.
        {{true, 0xf, true, true, true, 0xd}, true, true,
         {"statusMotion.png", "statusAlarm1.png", "statusAlarm2.png", "statusAlarm3.png", "InAudio.png",
          "ConstPTZ.png", "statusS.png", "statusM.png", "statusA.png", "Magnifier.png"}},
        // PTZ without continuous move; recording bit 8 alone.
        {{true, 2, false, true, false, 8}, true, false,
         {"statusAlarm1.png", "INPTZ.png", "statusS_D.png", "statusM.png", "statusA_D.png"}},
        // A playback tile and a channel without camera show nothing.
        {{true, 0xf, true, true, true, 0xd}, false, true, {}},
        {{false, 0xf, true, true, true, 0xd}, true, true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusIconNames(c.values, c.monitor, c.zoom), c.names);
}

TEST(CameraStatusIcons, AreRightAlignedTwoPointsApart)
{
    const auto frames = layoutStatusIcons({QSize(16, 16), QSize(20, 12), QSize(16, 16)}, 300);
    // total = (16 + 2) + (20 + 2) + (16 + 2) = 58
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (Rect{242, 0, 16, 16}));
    EXPECT_EQ(frames[1], (Rect{260, 0, 20, 12}));
    EXPECT_EQ(frames[2], (Rect{282, 0, 16, 16}));
}

TEST(CameraStatusView, ReadsItsChannelAndFollowsAMovedChannel)
{
    auto server = wp::test::serverWithChannels(4);
    wp::test::setUp(*server->channelAt(1));
    server->channelAt(1)->setMRecordingStatus(4);

    KLCameraStatusView beyond({0, 0, 200, 20}, 9, server);
    beyond.setBIsMonitorWindow(true);
    EXPECT_EQ(beyond.mainChannel(), nullptr);
    EXPECT_TRUE(beyond.currentIconNames().isEmpty());

    KLCameraStatusView view({0, 0, 200, 20}, 0, server);
    view.setBIsMonitorWindow(true);
    EXPECT_TRUE(view.currentIconNames().isEmpty()) << "channel 0 has no camera";
    view.followChannel(1);
    EXPECT_EQ(view.currentIconNames(), (QStringList{"statusS.png", "statusM_D.png", "statusA_D.png"}));
    EXPECT_FALSE(view.acceptDrops());

    // Three 16-point icons end 2 points before the right edge: the filled
    // "S" badge spans x 146...162, bottom-aligned (Qt rows 4...19).
    view.resize(200, 20);
    const QImage shot = drawnAlone(view);
    EXPECT_NE(qAlpha(shot.pixel(154, 12)), 0) << "statusS drawn at the right";
    EXPECT_EQ(qAlpha(shot.pixel(154, 2)), 0) << "icons sit on the bottom";
    EXPECT_EQ(qAlpha(shot.pixel(10, 12)), 0) << "transparent elsewhere";
}

namespace {

struct SelectionSpy : KLViewControllerDelegate {
    std::vector<std::pair<qint64, qint64>> selections;
    std::vector<Point> doubleClicks;
    void userChangedSelection(qint64 w, qint64 f) override { selections.emplace_back(w, f); }
    void userDoubleClickOnPoint(Point p, qint64 w, qint64 f) override
    {
        EXPECT_EQ(w, -1);
        EXPECT_EQ(f, -1);
        doubleClicks.push_back(p);
    }
};

void mouse(QWidget *to, QEvent::Type type, QPointF at)
{
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

TEST(BackgroundView, DrawsABlackAreaFramedInItsColour)
{
    KLBackgroundView view({0, 0, 100, 80}, 0);
    view.setBoundColor(QColor(0, 0, 255));
    const QImage shot = view.grab().toImage();
    const QRgb blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);
    // Qt rows from the top: the 25-point band is rows 0-24.
    struct Probe {
        int x, y;
        QRgb colour;
    } probes[] = {
        {50, 0, blue},  {50, 24, blue},  {50, 25, black}, {0, 40, blue},   {1, 40, blue},  {2, 40, black},
        {98, 40, blue}, {97, 40, black}, {50, 78, blue},  {50, 79, blue},  {50, 77, black},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(shot.pixel(p.x, p.y) & 0xffffffu, p.colour & 0xffffffu) << p.x << "," << p.y;

    // A colour with alpha 0 draws nothing at all.
    KLBackgroundView clear({0, 0, 40, 40}, 0);
    clear.setBoundColor(QColor::fromRgbF(1, 1, 1, 0));
    const QImage none = drawnAlone(clear);
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 40; x += 13)
            EXPECT_EQ(qAlpha(none.pixel(x, y)), 0);
}

TEST(BackgroundView, ReportsPressesAndDoubleClicksWithoutSlots)
{
    QWidget window;
    window.resize(300, 200);
    KLBackgroundView view({10, 20, 100, 80}, 0, &window); // Qt y = 200 - 20 - 80 = 100
    SelectionSpy spy;
    view.setViewControllerDelegate(&spy);
    mouse(&view, QEvent::MouseButtonPress, {5, 5});
    mouse(&view, QEvent::MouseButtonRelease, {5, 5});
    mouse(&view, QEvent::MouseButtonDblClick, {5, 5});
    mouse(&view, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(spy.selections.size(), 2u);
    EXPECT_EQ(spy.selections[0], std::make_pair(qint64(-1), qint64(-1)));
    ASSERT_EQ(spy.doubleClicks.size(), 1u);
    EXPECT_EQ(spy.doubleClicks[0], (Point{15, 95})) << "window coordinates, bottom-left";
}

TEST(BackgroundView, AcceptsOnlyTextDragsAndRedrawsOnlyForANewColour)
{
    KLBackgroundView view({0, 0, 50, 50}, 0);
    QMimeData text, image;
    text.setText(QStringLiteral("3"));
    image.setImageData(QImage(2, 2, QImage::Format_RGB32));
    QDragEnterEvent withText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent withoutText(QPoint(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &withText);
    QCoreApplication::sendEvent(&view, &withoutText);
    EXPECT_TRUE(withText.isAccepted());
    EXPECT_FALSE(withoutText.isAccepted());

    struct Counting : KLBackgroundView {
        using KLBackgroundView::KLBackgroundView;
        int paints = 0;
        void paintEvent(QPaintEvent *e) override
        {
            ++paints;
            KLBackgroundView::paintEvent(e);
        }
    } counted({0, 0, 50, 50}, 0);
    counted.setBoundColor(Qt::green);
    counted.show();
    QCoreApplication::processEvents();
    const int before = counted.paints;
    counted.setBoundColor(QColor(0, 255, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(counted.paints, before) << "the same colour asks for no redraw";
    counted.setBoundColor(Qt::yellow);
    QCoreApplication::processEvents();
    EXPECT_GT(counted.paints, before);
}

TEST(CropFrameAndAlarmBar, DrawTheirBands)
{
    KLCropFrame crop({0, 0, 40, 30}, 3);
    const QImage shot = drawnAlone(crop);
    EXPECT_EQ(shot.pixel(20, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(2, 15), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(37, 15), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(20, 29), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(shot.pixel(20, 15)), 0) << "transparent inside";
    EXPECT_EQ(qAlpha(shot.pixel(3, 15)), 0);

    KLRedAlarmView bar({0, 0, 20, 10});
    const QImage red = bar.grab().toImage();
    EXPECT_EQ(red.pixel(10, 5) & 0xffffffu, 0xff0000u);
}
