/*
 * Records every shuttle-delegate callback as one line of text in calls, so a test can compare the
 * whole sequence of requests, and builds a 1300 × 80 time-slider layer wired to that recorder. The
 * fixture owns both objects and hands the layer a raw pointer to its delegate. Lookup helpers find
 * named sprite nodes, and sceneFrame turns a node's local rectangle into scene coordinates. From
 * there, click and the centring helpers aim pointer presses at what a node shows, and xOfTime maps
 * a time of day onto the axis.
 */
#include "TimelineTestSupport.h"

#include "ui/scene/UiSceneMetrics.h"

#include <gtest/gtest.h>

namespace wp::test {

using wp::ui::Point;
using wp::ui::Rect;
using wp::ui::SceneNode;
using wp::ui::SpriteNode;

void RecordingShuttleDelegate::startPlayback()
{
    calls << QStringLiteral("startPlayback");
}

void RecordingShuttleDelegate::pausePlayback()
{
    calls << QStringLiteral("pausePlayback");
}

void RecordingShuttleDelegate::speedChanged(qint64 speed)
{
    calls << QStringLiteral("speedChanged %1").arg(speed);
}

void RecordingShuttleDelegate::playDirectionChaged(int direction)
{
    calls << QStringLiteral("playDirectionChaged %1").arg(direction);
}

void RecordingShuttleDelegate::speedStepped(bool faster)
{
    calls << QStringLiteral("speedStepped %1").arg(faster ? QStringLiteral("faster") : QStringLiteral("slower"));
}

void RecordingShuttleDelegate::dragSeekbarOnPoint(double x, const QString &timeTag, const QString &snapshotTime)
{
    // The two-string arg call fills %2 and %3 in one pass, so a % inside timeTag is not
    // substituted again by snapshotTime; x alone fills %1 first.
    calls << QStringLiteral("dragSeekbarOnPoint %1 %2 %3").arg(x).arg(timeTag, snapshotTime);
}

void RecordingShuttleDelegate::seekOnTime(const QString &time)
{
    calls << QStringLiteral("seekOnTime %1").arg(time);
}

void RecordingShuttleDelegate::changeRecordingType(Point position)
{
    calls << QStringLiteral("changeRecordingType %1,%2").arg(position.x).arg(position.y);
}

void RecordingShuttleDelegate::showExportMenu(Point position)
{
    calls << QStringLiteral("showExportMenu %1,%2").arg(position.x).arg(position.y);
}

bool RecordingShuttleDelegate::startExportVideoWithBeginDate(const QDateTime &begin, const QDateTime &end,
                                                             bool isAlarmOnly)
{
    // Both dates are stored whole, so a test can check parts that the second-resolution text in
    // the log line drops.
    exportBegin = begin;
    exportEnd = end;
    calls << QStringLiteral("startExport %1 %2 %3")
                 .arg(begin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), isAlarmOnly ? "alarmOnly" : "all");
    // A test sets exportAnswer to false to make the layer see a refused export; it starts as true.
    return exportAnswer;
}

TimelineFixture::TimelineFixture(float scaleRate)
    : scene(std::make_unique<KLTimeSliderLayer>(wp::ui::Size{1300, 80}, wp::ui::UiSceneMetrics::shared()))
{
    scene->setScaleRate(scaleRate);
    // The delegate is declared before scene, so it is destroyed after the layer that holds its
    // address.
    scene->setDelegate(&delegate);
}

SpriteNode &TimelineFixture::node(const char *name) const
{
    // The cast gives null both when no child has this name and when the child is not a SpriteNode;
    // either case throws with the name, so the test fails with a message.
    auto *found = dynamic_cast<SpriteNode *>(scene->childNodeWithName(QString::fromLatin1(name)));
    if (!found)
        throw std::runtime_error(std::string("no node ") + name);
    return *found;
}

SpriteNode &TimelineFixture::block(int index) const
{
    // For example, block(3) looks up the node named "TIMEBLOCK_INDEX_3".
    return node(QStringLiteral("TIMEBLOCK_INDEX_%1").arg(index).toLatin1().constData());
}

SpriteNode &TimelineFixture::playButton() const
{
    // The play button is a child of the "SHUTTLE" node, not of the scene, so it is found in two
    // steps.
    return *dynamic_cast<SpriteNode *>(node("SHUTTLE").childNodeWithName(QStringLiteral("PLAYBACK_SHUTTLEBTN")));
}

QString TimelineFixture::speedLabel() const
{
    return dynamic_cast<wp::ui::LabelNode *>(node("SHUTTLE").childNodeWithName(QStringLiteral("SHUTTLE_SPEED_LABEL")))
        ->text();
}

Point TimelineFixture::middleOf(const char *name) const
{
    return centreOf(sceneFrame(node(name)));
}

double TimelineFixture::xOfTime(int hour, int minute, int second) const
{
    // The 0.5 aims at the middle of the second. For example, xOfTime(12, 0, 0) gives 43200.5 s,
    // which is 43200.5 / 86400 ≈ 0.500006 of the span from timeSegMinX to timeSegMaxX.
    const double seconds = 3600.0 * hour + 60.0 * minute + second + 0.5;
    return double(scene->timeSegMinX()) + seconds / 86400 * (double(scene->timeSegMaxX()) - scene->timeSegMinX());
}

void TimelineFixture::click(Point point)
{
    // A click is a press and a release at one point with no movement between them, so the layer
    // sees no drag.
    scene->mouseDown(point);
    scene->mouseUp(point);
}

Rect sceneFrame(const SceneNode &node)
{
    // Two opposite corners are converted, and min and abs keep the width and height positive even
    // if the conversion flips an axis.
    const Rect local = node.contentRect();
    const Point a = node.convertToScene({local.minX(), local.minY()});
    const Point b = node.convertToScene({local.maxX(), local.maxY()});
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

} // namespace wp::test
