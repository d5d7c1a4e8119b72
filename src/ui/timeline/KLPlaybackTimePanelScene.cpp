/*
 * Builds a fixed read-out scene around its centre: a panel picture, date, time and millisecond
 * labels, and three named button pictures. mouseDown finds the node under a press and turns its
 * name into one of three delegate calls. The label pointers are kept so the window can rewrite
 * their text.
 */
#include "ui/timeline/KLPlaybackTimePanelScene.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/timeline/KLPlaybackTimePanelDelegate.h"

using wp::ui::LabelNode;
using wp::ui::NodeColor;
using wp::ui::Point;
using wp::ui::SceneNode;
using wp::ui::Size;

KLPlaybackTimePanelScene::KLPlaybackTimePanelScene(Size size, const wp::ui::SceneMetrics &metrics)
    : SceneModel(size, metrics)
{
    setBackgroundColor(NodeColor{1, 1, 1, 1});
    // Everything is placed about the scene's centre.
    const double cx = size.width / 2;
    const double cy = size.height / 2;

    auto panel = spriteNodeWithImageNamed(QStringLiteral("PbPanel_Normal"));
    panel->setPosition({cx, cy});
    addChild(std::move(panel));

    lblDate_ = addLabel(QStringLiteral("2014.04.21"), 15, {cx, cy + 15});
    lblTime_ = addLabel(QStringLiteral("00:00:00"), 28, {cx - 40, cy - 30});
    // The millisecond field shares the time label's vertical position.
    lblMs_ = addLabel(QStringLiteral("000"), 18, {cx + 40, lblTime_->position().y});

    // These names are the only link between a press and a delegate call, and they must match the
    // strings in mouseDown.
    addButton(QStringLiteral("pbpanel_datebtn"), QStringLiteral("CALENDAR"), {cx - 80, cy + 25});
    addButton(QStringLiteral("pbpanel_leftbtn"), QStringLiteral("DATEBEFORE"), {cx - 50, cy + 22});
    addButton(QStringLiteral("pbpanel_rightbtn"), QStringLiteral("DATEAFTER"), {cx + 50, cy + 22});
}

KLPlaybackTimePanelScene::~KLPlaybackTimePanelScene() = default;

LabelNode *KLPlaybackTimePanelScene::addLabel(const QString &text, double fontSize, Point position)
{
    auto label = labelNodeWithFontNamed(QStringLiteral("Arial"));
    label->setText(text);
    label->setFontSize(fontSize);
    label->setFontColor(NodeColor{0, 0, 0, 1});
    label->setVerticalAlignment(LabelNode::VerticalAlignment::Center);
    label->setPosition(position);
    // Returns the address of the node as added, which is what the label pointers hold.
    return &addChild(std::move(label));
}

void KLPlaybackTimePanelScene::addButton(const QString &imageName, const QString &name, Point position)
{
    auto button = spriteNodeWithImageNamed(imageName);
    button->setName(name);
    button->setPosition(position);
    addChild(std::move(button));
}

void KLPlaybackTimePanelScene::mouseDown(Point point)
{
    const SceneNode *node = nodeAtPoint(point);
    // A press on empty space has no node and gives an empty name, which matches no button.
    const QString name = node ? node->name() : QString();
    // Logged before the delegate check, so presses are traced even without a delegate.
    KLLogDebug(wpUiInput(), QStringLiteral("TOUCHED NODE NAME:%1").arg(name));
    if (!delegate_)
        return;
    // Presses on the panel picture or the labels match no name and do nothing.
    if (name == QLatin1String("DATEBEFORE"))
        delegate_->btnDateBeforeclicked();
    else if (name == QLatin1String("DATEAFTER"))
        delegate_->btnDateAfterclicked();
    else if (name == QLatin1String("CALENDAR"))
        delegate_->btnCalendarclicked();
}
