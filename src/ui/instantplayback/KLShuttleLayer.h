#pragma once

#include "ui/scene/SceneModel.h"
#include "ui/timeline/ShuttleSteering.h"

#include <QLatin1String>

class KLTimeSliderShuttleDelegate;

// The instant-playback window's shuttle: a speed bar whose pointer is dragged
// to choose speed and direction, a play/pause button riding on the pointer,
// and two arrows that step through the speeds the session plays. Pointer
// actions become requests to the delegate and change nothing shown; the
// window shows what the session does through showPlaying() and showMotion().
// A Qt-free scene model; a NodeSceneView shows it.
//
// Threads: main thread only. The delegate (the window controller, which owns
// the scene) is not owned and must outlive its use here.
class KLShuttleLayer : public wp::ui::SceneModel {
public:
    static constexpr QLatin1String kShuttleBar{"SHUTTLEBAR"};
    static constexpr QLatin1String kShuttle{"PLAYBACK_SHUTTLE"};
    static constexpr QLatin1String kPlayButton{"PLAYBACK_SHUTTLEBTN"};
    static constexpr QLatin1String kSpeedLabel{"SHUTTLE_SPEED_LABEL"};
    static constexpr QLatin1String kSpeedMinus{"SHUTTLE_SPEED_MINUS"};
    static constexpr QLatin1String kSpeedAdd{"SHUTTLE_SPEED_ADD"};

    // Builds the whole scene: playing backwards at speed 1.0, pointer input allowed.
    KLShuttleLayer(wp::ui::Size size, const wp::ui::SceneMetrics &metrics);
    ~KLShuttleLayer() override;

    void setDelegate(KLTimeSliderShuttleDelegate *delegate) { delegate_ = delegate; }
    KLTimeSliderShuttleDelegate *delegate() const { return delegate_; }
    // What the window last drew of its session.
    bool isPlaying() const { return isPlaying_; }
    float pbSpeed() const { return pbSpeed_; }
    int pbDir() const { return pbDir_; }
    bool mUserControlPemission() const { return mUserControlPemission_; }
    void setMUserControlPemission(bool permitted) { mUserControlPemission_ = permitted; }
    int centralPoint() const { return centralPoint_; }
    // The play button as what the session does: pause while it plays (or is
    // about to), play (for the direction shown) otherwise.
    void showPlaying(bool playing);
    // The label and the pointer as the session plays: a signed speed as
    // PlaybackShuttle::shownSpeed gives it. A pointer held in a drag stays
    // under the pointer until the drag ends, then stands at the speed's mark.
    void showMotion(double shownSpeed);
    // A drag of the pointer going on asks for nothing more until the pointer
    // is pressed again, and the pointer stands at the speed's mark: its
    // window's session refused what the drag asked for, or failed.
    void cancelShuttleDrag();

    void mouseDown(wp::ui::Point point) override;
    void mouseMoved(wp::ui::Point point) override;
    void mouseDragged(wp::ui::Point point) override;
    void mouseUp(wp::ui::Point point) override;

private:
    wp::ui::SpriteNode *sprite(QLatin1String name) const;
    wp::ui::SpriteNode *playButton() const;
    void setSpriteImage(QLatin1String name, const QString &imageName) const;
    void setPlayButtonImage(const char *imageName) const;
    void setSpeedLabel(float speed) const;
    void placePointerOnSpeedMark() const;
    QString nameOfNodeAt(wp::ui::Point point);
    void dragShuttle(double x);
    void releasePlayButton();
    void releaseSpeedArrow(bool faster);

    KLTimeSliderShuttleDelegate *delegate_ = nullptr;
    wp::ui::ShuttleSteering steering_;
    float pbSpeed_ = -1.0f;
    int pbDir_ = -1;
    int centralPoint_ = 0;
    bool isPlaying_ = true;
    bool mUserControlPemission_ = true;
    bool isShuttleHold = false;
    bool isPlayBtnHold = false;
    bool isSpeedMinus = false;
    bool isSpeedAdd = false;
    bool isShuttleMoved = false;
};
