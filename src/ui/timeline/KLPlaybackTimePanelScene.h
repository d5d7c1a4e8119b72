#pragma once

#include "ui/scene/SceneModel.h"

class KLPlaybackTimePanelDelegate;

// The playback panel's read-out: the day shown, the play time and a
// millisecond field, with calendar, previous-day and next-day buttons whose
// presses go to the delegate. The window writes the labels. A Qt-free scene
// model, all placed about the scene's centre; a NodeSceneView shows it.
// Main thread only; the delegate is not owned.
class KLPlaybackTimePanelScene : public wp::ui::SceneModel {
public:
    KLPlaybackTimePanelScene(wp::ui::Size size, const wp::ui::SceneMetrics &metrics);
    ~KLPlaybackTimePanelScene() override;

    void setDelegate(KLPlaybackTimePanelDelegate *delegate) { delegate_ = delegate; }
    KLPlaybackTimePanelDelegate *delegate() const { return delegate_; }
    // "yyyy.MM.dd", "HH:mm:ss" and "000" as the window writes them.
    wp::ui::LabelNode *lblDate() const { return lblDate_; }
    wp::ui::LabelNode *lblTime() const { return lblTime_; }
    wp::ui::LabelNode *lblMs() const { return lblMs_; }

    void mouseDown(wp::ui::Point point) override;

private:
    wp::ui::LabelNode *addLabel(const QString &text, double fontSize, wp::ui::Point position);
    void addButton(const QString &imageName, const QString &name, wp::ui::Point position);

    KLPlaybackTimePanelDelegate *delegate_ = nullptr;
    wp::ui::LabelNode *lblDate_ = nullptr;
    wp::ui::LabelNode *lblTime_ = nullptr;
    wp::ui::LabelNode *lblMs_ = nullptr;
};
