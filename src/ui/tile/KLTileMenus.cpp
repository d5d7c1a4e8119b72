/*
 * Builds a tile's six popovers under the owner widget and its ten fixed rows from one table, each
 * click calling a KLTileMenuActions member through a stored member pointer. placeRows stacks fixed
 * rows from the content view's top and may drop the first, which initButtonMenus uses to match
 * what the camera supports. Preset and stream popovers are rebuilt by fillList, and their rows are
 * found again as direct children of the content view.
 */
#include "ui/tile/KLTileMenus.h"

#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLTileMenuActions.h"
#include "ui/tile/KLTilePopover.h"

using namespace wp::ui;

namespace {

constexpr double kMenuWidth = 230;
// Narrow enough for the short rows of the camera-configuration and tracking
// menus, and as wide as the preset and stream lists.
constexpr double kListWidth = 170;
constexpr double kRowX = 25;
constexpr double kRowHeight = 25;
constexpr double kCheckSize = 23;
constexpr double kTwoRows = 52;
constexpr double kThreeRows = 78;

} // namespace

KLTileMenus::KLTileMenus(KLTileMenuActions &actions, QWidget *owner) : actions_(actions)
{
    // In Popover order: the configuration, tracking, preset and stream popovers get the list
    // width, the information and PTZ popovers the menu width.
    const double widths[PopoverCount] = {kListWidth, kMenuWidth, kMenuWidth, kListWidth, kListWidth, kListWidth};
    for (int i = 0; i < PopoverCount; ++i)
        popovers_[i] = new KLTilePopover(widths[i], owner);

    struct RowSpec {
        Row row;
        Popover in;
        bool check;
        void (KLTileMenuActions::*action)();
    };
    const RowSpec specs[] = {
        {CameraConfigRow, CameraConfigure, false, &KLTileMenuActions::cameraConfigureMenuItemClicked},
        {RemoveRow, CameraConfigure, false, &KLTileMenuActions::removeMenuItemClicked},
        {PropertyRow, CameraInformation, true, &KLTileMenuActions::propertiesMenuItemClicked},
        {ShowStreamInfoRow, CameraInformation, true, &KLTileMenuActions::showStreamInfoMenuItemClicked},
        {ConnectHomepageRow, CameraInformation, true, &KLTileMenuActions::connectToCameraHomepageMenuItemClicked},
        {ClickGoRow, PtzControl, true, &KLTileMenuActions::clickGoMenuItemClicked},
        {ControlPanelRow, PtzControl, true, &KLTileMenuActions::ptzControlPanelMenuItemClicked},
        {TrackingRow, PtzControl, true, &KLTileMenuActions::trackingMenuItemClicked},
        {TrackSettingRow, Tracking, true, &KLTileMenuActions::trackSettingMenuItemClicked},
        {EnableTrackingRow, Tracking, true, &KLTileMenuActions::enableTrackingMenuItemClicked},
    };
    for (const RowSpec &spec : specs) {
        QWidget *content = popovers_[spec.in]->contentView();
        // Spans the content width past the check-mark margin, e.g. 230 - 25 = 205 in the PTZ
        // popover; placeRows sets the final y.
        auto *row = new KLMenuRowButton({kRowX, 0, content->width() - kRowX, kRowHeight}, content);
        // Each lambda keeps its own copy of the member pointer; the connection ends with this
        // object, but actions_ must outlive it.
        connect(row, &QPushButton::clicked, this, [this, action = spec.action] { (actions_.*action)(); });
        rows_[spec.row] = row;
        // Camera-configuration rows get no check mark, so their checks_ entries stay null.
        if (spec.check)
            checks_[spec.row] = new KLCheckMarkView({1, 1, kCheckSize, kCheckSize}, content);
    }
    // Toggles show their state; the other rows keep the place free.
    checks_[ShowStreamInfoRow]->setImageName(QStringLiteral("checkbox.png"));
    checks_[ClickGoRow]->setImageName(QStringLiteral("checkbox.png"));
    checks_[EnableTrackingRow]->setImageName(QStringLiteral("checkbox.png"));

    popovers_[CameraConfigure]->setContentHeight(kTwoRows);
    placeRows(CameraConfigure, {CameraConfigRow, RemoveRow}, true);
    popovers_[Tracking]->setContentHeight(kTwoRows);
    placeRows(Tracking, {TrackSettingRow, EnableTrackingRow}, true);
    // Starts with neither click-and-go nor multiple streams; the tile calls this again once the
    // camera's support is known.
    initButtonMenus(false, false);
}

KLTileMenus::~KLTileMenus()
{
    // Popovers already deleted along with their owner read as null and are skipped.
    for (const auto &shown : popovers_) {
        if (shown)
            shown->hide();
    }
}

// With three rows and firstShown set, shownRows starts at 3 and the rows get y 50, 25 and 0, so
// the first is on top in bottom-left coordinates; with it clear, the first row is hidden and the
// other two get y 25 and 0.
void KLTileMenus::placeRows(Popover which, std::initializer_list<Row> rows, bool firstShown)
{
    // Rows fill the content view from its top; a hidden first row leaves its
    // height out.
    qint64 shownRows = qint64(rows.size()) - (firstShown ? 0 : 1);
    bool first = true;
    for (Row r : rows) {
        const bool shown = !first || firstShown;
        first = false;
        rows_[r]->setVisible(shown);
        if (checks_[r])
            checks_[r]->setVisible(shown);
        if (!shown)
            continue;
        --shownRows;
        const double y = kRowHeight * double(shownRows);
        setFrame(rows_[r], {kRowX, y, popovers_[which]->contentView()->width() - kRowX, kRowHeight});
        if (checks_[r])
            setFrame(checks_[r], {1, y + 1, kCheckSize, kCheckSize});
    }
}

// Each popover's height and placeRows' firstShown come from the same flag, so a two-row popover
// keeps no empty band for its hidden first row.
void KLTileMenus::initButtonMenus(bool clickGoSupported, bool multiStreamSupported)
{
    popovers_[PtzControl]->setContentHeight(clickGoSupported ? kThreeRows : kTwoRows);
    placeRows(PtzControl, {ClickGoRow, ControlPanelRow, TrackingRow}, clickGoSupported);
    popovers_[CameraInformation]->setContentHeight(multiStreamSupported ? kThreeRows : kTwoRows);
    placeRows(CameraInformation, {PropertyRow, ShowStreamInfoRow, ConnectHomepageRow}, multiStreamSupported);

    rows_[CameraConfigRow]->setText(tr("Camera configure"));
    rows_[RemoveRow]->setText(tr("Remove"));
    rows_[PropertyRow]->setText(tr("Select stream"));
    rows_[ShowStreamInfoRow]->setText(tr("Show Stream information"));
    rows_[ConnectHomepageRow]->setText(tr("Connect to camera homepage"));
    rows_[ClickGoRow]->setText(tr("Click Go"));
    rows_[ControlPanelRow]->setText(tr("PTZ Toolbar Control"));
    rows_[TrackingRow]->setText(tr("Tracking"));
    rows_[TrackSettingRow]->setText(tr("Settings"));
    rows_[EnableTrackingRow]->setText(tr("Enable"));
}

bool KLTileMenus::isShown(Popover which) const
{
    return popovers_[which] && popovers_[which]->isShown();
}

bool KLTileMenus::isAnyShown() const
{
    for (int which = 0; which < PopoverCount; ++which)
        if (isShown(Popover(which)))
            return true;
    return false;
}

void KLTileMenus::close(Popover which)
{
    if (popovers_[which])
        popovers_[which]->hide();
}

// A null sender shows the popover wherever it already is.
void KLTileMenus::toggle(Popover which, const QWidget *sender)
{
    if (!popovers_[which])
        return;
    if (isShown(which))
        close(which);
    else
        popovers_[which]->showNextTo(sender);
}

// Deletes every direct child of the content view, old rows and check marks alike, then makes one
// row and one check mark per title.
void KLTileMenus::fillList(Popover which, const QStringList &titles, void (KLTileMenuActions::*action)(qint64))
{
    KLTilePopover *list = popovers_[which];
    if (!list)
        return;
    const qsizetype count = titles.size();
    qDeleteAll(list->contentView()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // Three titles give a content view 170 by 78; an empty list gives height 0 and no rows.
    list->setContentSize(kListWidth, 26 * double(count));
    for (qsizetype i = 0; i < count; ++i) {
        // Title 0 goes highest: three titles get y 50, 25 and 0, so the list reads top to bottom
        // in title order.
        const double y = kRowHeight * double(count - 1 - i);
        auto *row = new KLMenuRowButton({kRowX, y, kListWidth - kRowX, kRowHeight}, list->contentView());
        row->setTag(i);
        row->setText(titles[i]);
        connect(row, &QPushButton::clicked, this, [this, action, i] { (actions_.*action)(i); });
        auto *check = new KLCheckMarkView({1, y + 1, kCheckSize, kCheckSize}, list->contentView());
        check->setImageName(QStringLiteral("checkbox.png"));
        // Children added to a widget that is already visible have to be shown explicitly.
        row->show();
        check->show();
    }
}

void KLTileMenus::initPresetItems(const QStringList &names)
{
    fillList(Presets, names, &KLTileMenuActions::presetSelected);
}

void KLTileMenus::initStreamItems(const QStringList &titles, qint64 currentStreamID)
{
    fillList(Streams, titles, &KLTileMenuActions::streamSelected);
    updateCheckedState(currentStreamID);
}

// Pairs the i-th check mark found with stream index i, following fillList's creation order; an ID
// outside the list, such as -1, leaves every mark unchecked.
void KLTileMenus::updateCheckedState(qint64 currentStreamID)
{
    const QList<KLCheckMarkView *> checks = streamCheckMarks();
    for (qsizetype i = 0; i < checks.size(); ++i)
        checks[i]->setImageName(i == currentStreamID ? QStringLiteral("checked_ok.png")
                                                     : QStringLiteral("checkbox.png"));
}

QList<KLMenuRowButton *> KLTileMenus::listRows(Popover which) const
{
    if (!popovers_[which])
        return {};
    return popovers_[which]->contentView()->findChildren<KLMenuRowButton *>(Qt::FindDirectChildrenOnly);
}

QList<KLCheckMarkView *> KLTileMenus::streamCheckMarks() const
{
    if (!popovers_[Streams])
        return {};
    return popovers_[Streams]->contentView()->findChildren<KLCheckMarkView *>(Qt::FindDirectChildrenOnly);
}
