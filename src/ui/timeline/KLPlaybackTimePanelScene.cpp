#include "timeline/KLPlaybackTimePanelScene.h"

#include "core/KLLog.h"
#include "timeline/KLPlaybackTimePanelDelegate.h"

using wp::ui::LabelNode;
using wp::ui::NodeColor;
using wp::ui::SceneNode;

KLPlaybackTimePanelScene::KLPlaybackTimePanelScene(QSizeF size, const wp::ui::SceneMetrics &metrics)
    : SceneModel(size, metrics)
{
    setBackgroundColor(NodeColor{1, 1, 1, 1});
    const QPointF c(size.width() / 2, size.height() / 2);

    auto panel = spriteNodeWithImageNamed(QStringLiteral("PbPanel_Normal"));
    panel->setPosition(c);
    addChild(std::move(panel));

    lblDate_ = addLabel(QStringLiteral("2014.04.21"), 15, c + QPointF(0, 15));
    lblTime_ = addLabel(QStringLiteral("00:00:00"), 28, c + QPointF(-40, -30));
    lblMs_ = addLabel(QStringLiteral("000"), 18, QPointF(c.x() + 40, lblTime_->position().y()));

    addButton(QStringLiteral("pbpanel_datebtn"), QStringLiteral("CALENDAR"), c + QPointF(-80, 25));
    addButton(QStringLiteral("pbpanel_leftbtn"), QStringLiteral("DATEBEFORE"), c + QPointF(-50, 22));
    addButton(QStringLiteral("pbpanel_rightbtn"), QStringLiteral("DATEAFTER"), c + QPointF(50, 22));
}

KLPlaybackTimePanelScene::~KLPlaybackTimePanelScene() = default;

LabelNode *KLPlaybackTimePanelScene::addLabel(const QString &text, double fontSize, QPointF position)
{
    auto label = labelNodeWithFontNamed(QStringLiteral("Arial"));
    label->setText(text);
    label->setFontSize(fontSize);
    label->setFontColor(NodeColor{0, 0, 0, 1});
    label->setVerticalAlignment(LabelNode::VerticalAlignment::Center);
    label->setPosition(position);
    return &addChild(std::move(label));
}

void KLPlaybackTimePanelScene::addButton(const QString &imageName, const QString &name, QPointF position)
{
    auto button = spriteNodeWithImageNamed(imageName);
    button->setName(name);
    button->setPosition(position);
    addChild(std::move(button));
}

void KLPlaybackTimePanelScene::mouseDown(QPointF point)
{
    const SceneNode *node = nodeAtPoint(point);
    const QString name = node ? node->name() : QString();
    KLLog(QStringLiteral("TOUCHED NODE NAME:%1").arg(name));
    if (!delegate_)
        return;
    if (name == QLatin1String("DATEBEFORE"))
        delegate_->btnDateBeforeclicked();
    else if (name == QLatin1String("DATEAFTER"))
        delegate_->btnDateAfterclicked();
    else if (name == QLatin1String("CALENDAR"))
        delegate_->btnCalendarclicked();
}
