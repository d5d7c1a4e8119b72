#include "ui/timeline/KLTimeSliderLayer.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "ui/scene/SceneMetrics.h"
#include "ui/timeline/KLTimeSliderShuttleDelegate.h"

#include <algorithm>
#include <cmath>
#include <limits>

using wp::ui::LabelNode;
using wp::ui::NodeColor;
using wp::ui::Point;
using wp::ui::Rect;
using wp::ui::SceneNode;
using wp::ui::Size;
using wp::ui::SpriteNode;

namespace {

// Text on the timeline's dark artwork is drawn in the artwork's glyph colour.
constexpr NodeColor kTextColor{0xe6 / 255.0, 0xe9 / 255.0, 0xed / 255.0, 1};
constexpr double kBlockY = 20;
constexpr double kButtonRowY = 70;
// A recording-file name holds its start and end time here, as in
// "2014-04-21 10-30-00~11-00-00.avi".
constexpr qsizetype kSectionStart = 11;
constexpr qsizetype kSectionLength = 17;
// What a pointer must hit, in scene units: the playback panel shows a unit
// as 1.4 px, so a button takes at least 21 px and the seek bar 8.4 px.
constexpr double kMinButtonHit = 15;
constexpr double kMinSeekBarHitWidth = 6;
constexpr double kLeastExportButtonScale = 0.45;
// Room between two hour labels; labels that would come closer are left out,
// so that every n-th hour is labelled, n a divisor of 24.
constexpr double kHourLabelGap = 3;
// Room kept free right of the shuttle's arrow.
constexpr double kRightMargin = 5;
// The speed arrows stand off the bar's ends by half the pointer's grip and a
// unit more: the pointer dragged to an end must not cover the arrow beyond
// it, nor the arrow the pointer.
constexpr double kArrowStandOff = kMinButtonHit / 2 + 1;
// The least scale rate: a view too narrow for any timeline still gets one.
constexpr double kLeastScaleRate = 0.02;

// The node's hit area grown about the centre of its picture to at least
// `minimum` scene units on each axis, and moved down where it would reach
// past the scene's top: a button there grows downward.
void growHitArea(SceneNode &node, Size minimum)
{
    const Rect content = node.frame();
    const double width = std::max(content.width, minimum.width);
    const double height = std::max(content.height, minimum.height);
    const double top = std::min(content.maxY() + (height - content.height) / 2,
                                std::max(content.maxY(), KLTimeSliderLayer::kSceneHeight));
    const Rect grown{content.x + (content.width - width) / 2, top - height, width, height};
    // Back into the node's own coordinates, before its scale.
    const Point origin = node.position();
    node.setHitRect(Rect{(grown.x - origin.x) / node.xScale(), (grown.y - origin.y) / node.yScale(),
                         grown.width / node.xScale(), grown.height / node.yScale()});
}

// A recording bar only shows: a press on it reaches what it is drawn over,
// such as an export handle under a camera-edge span.
void passPointerThrough(SceneNode &bar)
{
    bar.setHitRect(Rect{});
}

const char *recordingTypeImage(int type)
{
    return type == 0 ? "all" : type == 1 ? "alarm" : "regular";
}

// The number a text starts with, as the server's texts are read: leading
// blanks and a sign allowed, anything else ends it; no digits read as 0.
int leadingInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - '0'), std::numeric_limits<int>::max() + qint64(1));
    value = negative ? -value : value;
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

struct Section {
    qint64 start = 0;
    qint64 end = 0;
    int startHour = -1;
};

// "HH-mm-ss~HH-mm-ss": the first part is the start, every later part adds to
// the end; reading stops at the first part that is not three numbers.
Section readSection(const QString &section)
{
    Section result;
    bool first = true;
    for (const QString &part : section.split(QLatin1Char('~'))) {
        const QStringList pieces = part.split(QLatin1Char('-'));
        if (pieces.size() != 3)
            break;
        const int h = leadingInt(pieces[0]);
        const qint64 seconds = 3600 * qint64(h) + 60 * qint64(leadingInt(pieces[1])) + leadingInt(pieces[2]);
        if (first) {
            result.start = seconds;
            result.startHour = h;
            first = false;
        } else {
            result.end += seconds;
        }
    }
    return result;
}

bool isHourOfDay(qint64 hour)
{
    return hour >= 0 && hour <= 23;
}

} // namespace

KLTimeSliderLayer::KLTimeSliderLayer(Size size, const wp::ui::SceneMetrics &metrics)
    : SceneModel(size, metrics)
{
    setBackgroundColor(NodeColor{0, 0, 0, 1});
}

KLTimeSliderLayer::~KLTimeSliderLayer() = default;

std::unique_ptr<KLTimeSliderLayer> KLTimeSliderLayer::sceneForView(Size viewSize, float scaleRate,
                                                                   const wp::ui::SceneMetrics &metrics)
{
    const double zoom = viewSize.height > 0 ? viewSize.height / kSceneHeight : 1;
    const Size sceneSize{viewSize.width / zoom, kSceneHeight};
    auto scene = std::make_unique<KLTimeSliderLayer>(sceneSize, metrics);
    scene->setScaleRate(std::min(scaleRate, fittingScaleRate(sceneSize.width, metrics)));
    return scene;
}

bool KLTimeSliderLayer::fitsView(Size viewSize) const
{
    if (viewSize.width <= 0 || viewSize.height <= 0)
        return true; // nothing shows it: there is nothing to fit
    const double zoom = viewSize.height / kSceneHeight;
    // Within half a pixel of the view's width.
    return std::abs(viewSize.width / zoom - size().width) * zoom < 0.5;
}

// The right end of the scene's content is linear in S on either side of the
// point where the shuttle's arrow passes the frame's right edge.
float KLTimeSliderLayer::fittingScaleRate(double sceneWidth, const wp::ui::SceneMetrics &metrics)
{
    const double leftCap = metrics.imageSize(QStringLiteral("timeblock_left")).width;
    const double hour = metrics.imageSize(QStringLiteral("timeblock")).width;
    const double rightCap = metrics.imageSize(QStringLiteral("timeblock_right")).width;
    const double frame = metrics.imageSize(QStringLiteral("shuttleframe")).width;
    const double arrow = 0.75 * metrics.imageSize(QStringLiteral("arrow_right_normal")).width;
    // Up to the frame's centre: 10 + (S - 0.05)(left + right cap) + 24 S hour + 25 + S frame / 2.
    const double fixed = 10 - 0.05 * (leftCap + rightCap) + 25 + kRightMargin;
    const double perRate = leftCap + rightCap + 24 * hour + frame / 2;
    const double withFrame = (sceneWidth - fixed) / (perRate + frame / 2);
    const double withArrow = (sceneWidth - fixed - kArrowStandOff - arrow) / (perRate + 125);
    return float(std::max(kLeastScaleRate, std::min(withFrame, withArrow)));
}

SpriteNode *KLTimeSliderLayer::sprite(QLatin1String name) const
{
    return dynamic_cast<SpriteNode *>(childNodeWithName(name));
}

SpriteNode *KLTimeSliderLayer::block(qint64 index) const
{
    return dynamic_cast<SpriteNode *>(childNodeWithName(kBlockPrefix + QString::number(index)));
}

SpriteNode *KLTimeSliderLayer::playButton() const
{
    SceneNode *pointer = childNodeWithName(kShuttle);
    return pointer ? dynamic_cast<SpriteNode *>(pointer->childNodeWithName(kPlayButton)) : nullptr;
}

void KLTimeSliderLayer::setSpriteImage(QLatin1String name, const char *imageName) const
{
    if (SpriteNode *node = sprite(name))
        node->setImageName(QString::fromLatin1(imageName));
}

void KLTimeSliderLayer::setSpeedLabel(float speed) const
{
    SceneNode *pointer = childNodeWithName(kShuttle);
    if (auto *label = pointer ? dynamic_cast<LabelNode *>(pointer->childNodeWithName(kSpeedLabel)) : nullptr)
        label->setText(QString::asprintf("%.1fx", double(speed)));
}

void KLTimeSliderLayer::setScaleRate(float scaleRate)
{
    if (!children().empty())
        return; // the nodes are built once; a new scale needs a new scene
    scaleRate_ = scaleRate;
    buildTimeSlider();
    buildPlaybackShuttle();
    isUserPermitted_ = true;
}

void KLTimeSliderLayer::buildTimeSlider()
{
    const double s = scaleRate_;

    auto background = spriteNodeWithImageNamed(QStringLiteral("TimeSliderDlgBk"));
    background->setAnchorPoint({0.5, 0});
    // Centred on the scene, so that the one picture covers all of it: also
    // its full height in a scene made as wide as its view.
    background->setPosition({size().width / 2, 0});
    if (background->size().width > 0 && background->size().height > 0) {
        const double widthRatio = size().width / background->size().width;
        background->setXScale(widthRatio);
        background->setYScale(std::max(widthRatio, size().height / background->size().height));
    }
    addChild(std::move(background));

    const SpriteNode *previous = nullptr;
    std::vector<LabelNode *> hourLabels;
    for (int i = 0; i <= 25; ++i) {
        const bool cap = i == 0 || i == 25;
        auto made = spriteNodeWithImageNamed(
            QLatin1String(i == 0 ? "timeblock_left" : i == 25 ? "timeblock_right" : "timeblock"));
        made->setName(kBlockPrefix + QString::number(i));
        made->setAnchorPoint({0, 0});
        made->setXScale(cap ? s - 0.05 : s);
        const double x = previous ? previous->position().x + previous->xScale() * previous->size().width : 10;
        made->setPosition({x, kBlockY});
        const SpriteNode &current = addChild(std::move(made));
        previous = &current;
        if (i > 24)
            continue;

        auto tick = spriteNodeWithImageNamed(QStringLiteral("timesegment"));
        tick->setAnchorPoint({0.5, 0});
        tick->setPosition({x + current.xScale() * current.size().width, kBlockY + current.frame().height});
        const SpriteNode &placedTick = addChild(std::move(tick));

        auto label = labelNodeWithFontNamed(QStringLiteral("Arial"));
        label->setText(QString::asprintf("%02i", i % 24));
        label->setFontSize(11);
        label->setFontColor(kTextColor);
        label->setPosition(
            {placedTick.position().x, placedTick.position().y + placedTick.size().height + 0.5});
        hourLabels.push_back(&addChild(std::move(label)));

        if (i == 0)
            timeSegMinX_ = float(placedTick.position().x);
        if (i == 24)
            timeSegMaxX_ = float(placedTick.position().x);
    }

    const double x1 = block(1)->position().x;
    const double hour = s * block(1)->size().width;
    labelEveryNthHour(hourLabels, hour);

    auto recordingType = spriteNodeWithImageNamed(QStringLiteral("RecordingType_btn"));
    recordingType->setName(kRecordingTypeButton);
    recordingType->setAnchorPoint({0, 0});
    recordingType->setPosition({block(7)->position().x + 0.5 * hour, kButtonRowY});
    growHitArea(*recordingType, {kMinButtonHit, kMinButtonHit});
    auto picture = spriteNodeWithImageNamed(QLatin1String(recordingTypeImage(showRecordingType_)));
    picture->setName(kRecordingTypePicture);
    picture->setPosition({21, 11});
    recordingType->addChild(std::move(picture));
    const double recordingTypeX = addChild(std::move(recordingType)).position().x;

    auto handle = [this](QLatin1String name, double x) -> SpriteNode & {
        auto made = spriteNodeWithImageNamed(QStringLiteral("seekend"));
        made->setName(name);
        made->setAnchorPoint({0.5, 0});
        made->setPosition({x, kBlockY});
        made->setZPosition(4);
        made->setHidden(true);
        growHitArea(*made, {kMinButtonHit, 0});
        return addChild(std::move(made));
    };
    const double beginX = handle(kExportBegin, x1 + 0.5 * hour).position().x;
    const double endX = handle(kExportEnd, x1 + 2.5 * hour).position().x;

    auto exportButton = spriteNodeWithImageNamed(QStringLiteral("exportbtn_normal"));
    exportButton->setName(kExportButton);
    exportButton->setAnchorPoint({0, 0});
    exportButton->setPosition({recordingTypeX + 75, kButtonRowY});
    // Drawn no smaller than at the window's own scale rate: at the rates a
    // narrow panel needs, it would shrink to a dot.
    exportButton->setScale(std::max(s, kLeastExportButtonScale));
    exportButton->setZPosition(4);
    exportButton->setHidden(true);
    growHitArea(*exportButton, {kMinButtonHit, kMinButtonHit});
    addChild(std::move(exportButton));

    auto section = spriteNodeWithImageNamed(QStringLiteral("seek_section"));
    section->setName(kExportSection);
    section->setAnchorPoint({0, 0});
    section->setPosition({beginX, 25});
    section->setXScale(endX - beginX);
    section->setZPosition(3);
    section->setHidden(true);
    addChild(std::move(section));

    auto seekBar = spriteNodeWithImageNamed(QStringLiteral("time_point"));
    seekBar->setName(kSeekBar);
    seekBar->setAnchorPoint({0.5, 0});
    seekBar->setPosition({x1, 21.5});
    seekBar->setXScale(s);
    seekBar->setYScale(0.75);
    seekBar->setZPosition(5);
    growHitArea(*seekBar, {kMinSeekBarHitWidth, 0});
    addChild(std::move(seekBar));
}

void KLTimeSliderLayer::buildPlaybackShuttle()
{
    const double s = scaleRate_;
    const SpriteNode *rightCap = block(25);

    auto frame = spriteNodeWithImageNamed(QStringLiteral("shuttleframe"));
    frame->setAnchorPoint({0.5, 0});
    frame->setXScale(s);
    frame->setPosition({rightCap->position().x + rightCap->xScale() * rightCap->size().width + 25 +
                            s * frame->size().width / 2,
                        kBlockY});
    const double frameX = addChild(std::move(frame)).position().x;

    auto bar = spriteNodeWithImageNamed(QStringLiteral("HSliderBK_00"));
    bar->setName(kShuttleBar);
    bar->setAnchorPoint({0.5, 0});
    bar->setPosition({frameX, 35});
    bar->setXScale(s);
    const double barX = addChild(std::move(bar)).position().x;

    auto pointer = spriteNodeWithImageNamed(QStringLiteral("PointerNormal"));
    pointer->setName(kShuttle);
    pointer->setAnchorPoint({0.5, 0.25});
    pointer->setPosition({barX + s * 121 / 16, 32});
    growHitArea(*pointer, {kMinButtonHit, kMinButtonHit});
    auto play = spriteNodeWithImageNamed(QStringLiteral("PlayNormal"));
    play->setName(kPlayButton);
    play->setPosition({0, 30});
    growHitArea(*play, {kMinButtonHit, kMinButtonHit});
    pointer->addChild(std::move(play));
    auto label = labelNodeWithFontNamed(QStringLiteral("Arial"));
    label->setName(kSpeedLabel);
    label->setText(QStringLiteral("1.0x"));
    label->setFontSize(13);
    label->setFontColor(kTextColor);
    label->setPosition({0, -15});
    pointer->addChild(std::move(label));
    addChild(std::move(pointer));

    auto arrow = [this](QLatin1String name, const char *image, Point anchor, double x) {
        auto made = spriteNodeWithImageNamed(QLatin1String(image));
        made->setName(name);
        made->setAnchorPoint(anchor);
        made->setPosition({x, 40});
        made->setScale(0.75);
        growHitArea(*made, {kMinButtonHit, kMinButtonHit});
        addChild(std::move(made));
    };
    arrow(kSpeedMinus, "arrow_left_normal", {1, 0.5}, barX - 125 * s - kArrowStandOff);
    arrow(kSpeedAdd, "arrow_right_normal", {0, 0.5}, barX + 125 * s + kArrowStandOff);

    centralPoint_ = int(std::trunc(barX));
}

void KLTimeSliderLayer::displayPlaybackFileContain(const QStringList &entries, bool isAlarm)
{
    QStringList &drawn = isAlarm ? arrayTimeAlarmFileName_ : arrayTimeFileName_;
    std::vector<SpriteNode *> &bars = isAlarm ? arrayTimeAlarmDisplay_ : arrayTimeDisplay_;
    const float s = scaleRate_;

    for (const QString &entry : entries) {
        if (drawn.contains(entry))
            continue;
        drawn.append(entry);

        const QString name = lastPathComponent(entry);
        if (name.size() < kSectionStart + kSectionLength)
            continue;
        const QString sectionText = name.mid(kSectionStart, kSectionLength);
        KLLogDebug(wpUiInput(), QStringLiteral("timeSection: %1").arg(sectionText));
        const Section section = readSection(sectionText);
        const qint64 duration = section.end - section.start;
        // A file over midnight ends "before" it starts and draws nothing, like
        // one that does not parse; hour 24 would be the right cap, not an hour.
        if (duration <= 0 || !isHourOfDay(section.startHour))
            continue;
        const qint64 b = 1 + section.startHour;
        const SpriteNode *hourBlock = block(b);
        if (!hourBlock)
            continue;

        auto bar = spriteNodeWithImageNamed(QLatin1String(isAlarm ? "timegetter_alarm" : "timegetter"));
        const double barWidth = bar->size().width;
        if (barWidth <= 0)
            continue;
        const double blockWidth = hourBlock->size().width;
        const float startFraction = float(section.start - 3600 * (b - 1)) / 3600.0f;
        const float durationFraction = float(duration) / 3600.0f;
        bar->setAnchorPoint({0, 0.5});
        bar->setPosition({hourBlock->position().x + double(startFraction * s) * blockWidth,
                          hourBlock->position().y + hourBlock->frame().height / 2});
        // Alarm bars reach three picture widths further than normal ones.
        bar->setXScale(isAlarm ? double(s) * blockWidth * double(durationFraction) / barWidth + 3
                               : double(s) * (blockWidth * double(durationFraction) + 3) / barWidth);
        bar->setZPosition(isAlarm ? 3 : 0);
        passPointerThrough(*bar);
        bars.push_back(&addChild(std::move(bar)));
    }
}

void KLTimeSliderLayer::displayEdgeRecordings(const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &spans)
{
    edgeSpans_.append(spans);
    for (const auto &span : spans) {
        if (!span)
            continue;
        const QDateTime start = span->startTime();
        const qint64 duration = span->timeDuration();
        if (!start.isValid() || duration <= 0)
            continue;
        const QTime time = start.toLocalTime().time();
        const SpriteNode *hourBlock = block(time.hour() + 1);
        if (!hourBlock)
            continue;

        auto bar = spriteNodeWithImageNamed(QStringLiteral("edgerec"));
        const double barWidth = bar->size().width;
        if (barWidth <= 0)
            continue;
        const double s = scaleRate_;
        const double blockWidth = hourBlock->size().width;
        bar->setAnchorPoint({0, 0.5});
        bar->setPosition({hourBlock->position().x + (60 * time.minute() + time.second()) / 3600.0 * s * blockWidth,
                          hourBlock->position().y + hourBlock->frame().height / 2});
        bar->setZPosition(4);
        bar->setXScale(s * (blockWidth * double(duration) / 3600 + 3) / barWidth);
        passPointerThrough(*bar);
        arrayEdgeRecordingdisplay_.push_back(&addChild(std::move(bar)));
    }
}

void KLTimeSliderLayer::setSeekbarOnTime(const QString &time, const QString &)
{
    if (isSeekBarHold)
        return;
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return;
    const int h = leadingInt(parts[0]);
    if (!isHourOfDay(h))
        return;
    const SpriteNode *hourBlock = block(h + 1);
    SpriteNode *seekBar = sprite(kSeekBar);
    if (!hourBlock || !seekBar)
        return;
    const qint64 seconds = 60 * qint64(leadingInt(parts[1])) + leadingInt(parts[2]);
    seekBar->setPosition({hourBlock->position().x + double(seconds) * scaleRate_ * hourBlock->size().width / 3600,
                          seekBar->position().y});
}

void KLTimeSliderLayer::clearTimeDisplay()
{
    for (auto *bars : {&arrayTimeDisplay_, &arrayTimeAlarmDisplay_, &arrayEdgeRecordingdisplay_}) {
        for (SpriteNode *bar : *bars)
            bar->removeFromParent();
        bars->clear();
    }
    arrayTimeFileName_.clear();
    arrayTimeAlarmFileName_.clear();
    edgeSpans_.clear();
}

void KLTimeSliderLayer::showPlaying(bool playing)
{
    isPlaying_ = playing;
    showPlayButton();
}

// As a turn of the direction shows it: pause while playing, else play the way it goes.
void KLTimeSliderLayer::showPlayButton() const
{
    if (SpriteNode *button = playButton())
        button->setImageName(QLatin1String(isPlaying_ ? "PauseNormal" : pbDir_ == -1 ? "PlayNormalR" : "PlayNormal"));
}

void KLTimeSliderLayer::showMotion(double shownSpeed)
{
    pbSpeed_ = float(shownSpeed);
    pbDir_ = shownSpeed < 0 ? -1 : 1;
    setSpeedLabel(pbSpeed_);
    if (!isShuttleHold)
        placePointerOnSpeedMark();
    showPlayButton();
}

void KLTimeSliderLayer::setTimesliderMode(int mode)
{
    auto showExportRange = [this](bool shown) {
        for (QLatin1String name : {kExportButton, kExportBegin, kExportEnd, kExportSection}) {
            if (SceneNode *node = childNodeWithName(name))
                node->setHidden(!shown);
        }
        if (SceneNode *seekBar = childNodeWithName(kSeekBar))
            seekBar->setHidden(shown);
    };
    if (timesliderMode_ != 0 && mode != 1)
        showExportRange(false);
    else if (timesliderMode_ == 0 && mode != 0)
        showExportRange(true);
    timesliderMode_ = mode;
}

qint64 KLTimeSliderLayer::exportBeginSecond() const
{
    const SceneNode *begin = childNodeWithName(kExportBegin);
    return begin ? secondsOfDayAt(begin->position().x) : 0;
}

qint64 KLTimeSliderLayer::exportEndSecond() const
{
    const SceneNode *end = childNodeWithName(kExportEnd);
    return end ? secondsOfDayAt(end->position().x) : 0;
}

void KLTimeSliderLayer::setExportRange(qint64 beginSecond, qint64 endSecond)
{
    // In the middle of its second, so that the handle reports that very one.
    const auto fractionOf = [](qint64 second) {
        return std::clamp((double(second) + 0.5) / kSecondsPerDay, 0.0, 1.0);
    };
    placeOnAxis(kExportBegin, fractionOf(beginSecond));
    placeOnAxis(kExportEnd, fractionOf(endSecond));
    placeExportSection();
}

void KLTimeSliderLayer::placeExportSection() const
{
    const SceneNode *begin = childNodeWithName(kExportBegin);
    const SceneNode *end = childNodeWithName(kExportEnd);
    if (SceneNode *section = childNodeWithName(kExportSection); section && begin && end) {
        section->setPosition({begin->position().x, section->position().y});
        section->setXScale(end->position().x - begin->position().x);
    }
}

void KLTimeSliderLayer::setShowRecordingType(int type)
{
    if (type == showRecordingType_)
        return;
    for (SpriteNode *bar : arrayTimeDisplay_)
        bar->setHidden(type == 1);
    for (SpriteNode *bar : arrayTimeAlarmDisplay_)
        bar->setHidden(type == 2);
    showRecordingType_ = type;
    if (SceneNode *button = childNodeWithName(kRecordingTypeButton)) {
        if (auto *picture = dynamic_cast<SpriteNode *>(button->childNodeWithName(kRecordingTypePicture)))
            picture->setImageName(QLatin1String(recordingTypeImage(type)));
    }
}

void KLTimeSliderLayer::labelEveryNthHour(const std::vector<LabelNode *> &labels, double hourWidth)
{
    double widest = 0;
    for (const LabelNode *label : labels)
        widest = std::max(widest, label->frame().width);
    int every = 24;
    for (int n : {1, 2, 3, 4, 6, 8, 12}) {
        if (n * hourWidth >= widest + kHourLabelGap) {
            every = n;
            break;
        }
    }
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->setHidden(i % std::size_t(every) != 0);
}

double KLTimeSliderLayer::axisFractionOf(QLatin1String name) const
{
    const SceneNode *node = childNodeWithName(name);
    if (!node || timeSegMaxX_ <= timeSegMinX_)
        return 0;
    return (node->position().x - timeSegMinX_) / (double(timeSegMaxX_) - timeSegMinX_);
}

void KLTimeSliderLayer::placeOnAxis(QLatin1String name, double fraction) const
{
    if (SceneNode *node = childNodeWithName(name))
        node->setPosition({timeSegMinX_ + fraction * (double(timeSegMaxX_) - timeSegMinX_), node->position().y});
}

void KLTimeSliderLayer::continueFrom(const KLTimeSliderLayer &earlier)
{
    playbackDate_ = earlier.playbackDate_;
    isUserPermitted_ = earlier.isUserPermitted_;
    isExporting_ = earlier.isExporting_;

    // The bars first: the filter then hides what it hides.
    displayPlaybackFileContain(earlier.arrayTimeFileName_, false);
    displayPlaybackFileContain(earlier.arrayTimeAlarmFileName_, true);
    if (!earlier.edgeSpans_.isEmpty())
        displayEdgeRecordings(earlier.edgeSpans_);
    setShowRecordingType(earlier.showRecordingType_);
    setTimesliderMode(earlier.timesliderMode_);

    // What stands on the axis keeps its time of day.
    for (QLatin1String name : {kSeekBar, kExportBegin, kExportEnd})
        placeOnAxis(name, earlier.axisFractionOf(name));
    placeExportSection();

    // The shuttle keeps what its window drew of the session.
    isPlaying_ = earlier.isPlaying_;
    showMotion(earlier.pbSpeed_);
}
