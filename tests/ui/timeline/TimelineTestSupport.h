#pragma once

#include "GeometryPrinting.h"
#include "ui/scene/SceneModel.h"
#include "ui/timeline/KLTimeSliderLayer.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <QStringList>

#include <memory>

namespace wp::test {

// Writes each request as one line, e.g. "speedChanged 9" or "startPlayback";
// like a window that has no session, it draws nothing back on the scene.
class RecordingShuttleDelegate final : public KLTimeSliderShuttleDelegate {
public:
    QStringList calls;
    bool exportAnswer = true;
    QDateTime exportBegin;
    QDateTime exportEnd;

    void startPlayback() override;
    void pausePlayback() override;
    void speedChanged(qint64 speed) override;
    void playDirectionChaged(int direction) override;
    void speedStepped(bool faster) override;
    void dragSeekbarOnPoint(double x, const QString &timeTag, const QString &snapshotTime) override;
    void seekOnTime(const QString &time) override;
    void changeRecordingType(wp::ui::Point position) override;
    void showExportMenu(wp::ui::Point position) override;
    bool startExportVideoWithBeginDate(const QDateTime &begin, const QDateTime &end, bool isAlarmOnly) override;
};

// The timeline as the main window makes it: a 1300 × 80 scene measured with
// the program's own artwork, built at scale 0.45, the delegate set.
struct TimelineFixture {
    explicit TimelineFixture(float scaleRate = 0.45f);

    KLTimeSliderLayer &layer() { return *scene; }
    wp::ui::SpriteNode &node(const char *name) const;
    wp::ui::SpriteNode &block(int index) const;
    wp::ui::SpriteNode &playButton() const;
    QString speedLabel() const;
    // Where the pointer presses a node: the middle of what it shows.
    wp::ui::Point middleOf(const char *name) const;
    // The x at which the axis reads this time of day (mid-second).
    double xOfTime(int hour, int minute, int second) const;

    void click(wp::ui::Point point);

    RecordingShuttleDelegate delegate;
    std::unique_ptr<KLTimeSliderLayer> scene;
};

// A node's frame in scene coordinates.
wp::ui::Rect sceneFrame(const wp::ui::SceneNode &node);

inline wp::ui::Point centreOf(const wp::ui::Rect &r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

inline wp::ui::Point moved(wp::ui::Point p, double dx, double dy)
{
    return {p.x + dx, p.y + dy};
}

} // namespace wp::test
