/*
 * Builds the four popover menus and places their buttons from one table, kButtons, which gives the
 * popover each button sits in and the button's object name. The constructor first counts rows per
 * popover to size each content view, then stacks each popover's buttons in table order. The
 * popovers are held through QPointer, so once the owner has destroyed one, showing and closing it
 * do nothing and isShown is false.
 */
#include "ui/tree/ChannelTreePopovers.h"

#include "ui/common/QtCoordinates.h"
#include "ui/tile/KLTilePopover.h"


using namespace wp::ui;

namespace {

constexpr double kMenuWidth = 200;
constexpr double kRowHeight = 26;

struct ButtonSpec {
    ChannelTreePopovers::Button button;
    ChannelTreePopovers::Popover in;
    const char *name;
};

constexpr ButtonSpec kButtons[] = {
    {ChannelTreePopovers::ConnectBtn, ChannelTreePopovers::ServerLevel1, "popConnectBtn"},
    {ChannelTreePopovers::ServerSettingsBtn, ChannelTreePopovers::ServerLevel1, "popServerSettingsBtn"},
    {ChannelTreePopovers::SettingBtn, ChannelTreePopovers::ServerLevel1, "popSettingBtn"},
    {ChannelTreePopovers::VaultdeskBtn, ChannelTreePopovers::ServerLevel2, "popVaultdeskBtn"},
    {ChannelTreePopovers::FTPBtn, ChannelTreePopovers::ServerLevel2, "popFTPBtn"},
    {ChannelTreePopovers::FileExplorerBtn, ChannelTreePopovers::ServerLevel2, "popFileExplorerBtn"},
    {ChannelTreePopovers::SetCameraBtn, ChannelTreePopovers::Camera, "popSetCameraBtn"},
    {ChannelTreePopovers::RemoveCameraBtn, ChannelTreePopovers::Camera, "popRemoveCameraBtn"},
    {ChannelTreePopovers::AddCameraBtn, ChannelTreePopovers::EmptyCamera, "popAddCameraBtn"},
};

// Indexed by Popover, so the order must match that enum.
constexpr const char *kPopoverNames[] = {"popServerLevel1", "popServerLevel2", "popCamera", "popEmptyCamera"};

} // namespace

ChannelTreePopovers::ChannelTreePopovers(QWidget *owner) : QObject(owner)
{
    // Rows per popover from the table: ServerLevel1 3, ServerLevel2 3, Camera 2, EmptyCamera 1,
    // giving content heights of 78, 78, 52 and 26.
    std::array<int, PopoverCount> rows{};
    for (const ButtonSpec &spec : kButtons)
        ++rows[spec.in];
    for (int p = 0; p < PopoverCount; ++p) {
        popovers_[p] = new KLTilePopover(kMenuWidth, owner);
        popovers_[p]->setObjectName(QString::fromLatin1(kPopoverNames[p]));
        popovers_[p]->setContentHeight(kRowHeight * rows[p]);
    }
    std::array<int, PopoverCount> placed{};
    for (const ButtonSpec &spec : kButtons) {
        KLTilePopover *popover = popovers_[spec.in];
        // Rows run down from the top of the content view.
        const double y = kRowHeight * (rows[spec.in] - 1 - placed[spec.in]++);
        auto *button = new KLMenuRowButton({0, y, kMenuWidth, kRowHeight}, popover->contentView());
        button->setObjectName(QString::fromLatin1(spec.name));
        buttons_[spec.button] = button;
    }
}

ChannelTreePopovers::~ChannelTreePopovers()
{
    // Only hides the popovers that still exist; they belong to the owner and are not deleted here.
    for (const auto &popover : popovers_)
        if (popover)
            popover->hide();
}

void ChannelTreePopovers::showBeside(Popover which, const QRect &anchor)
{
    if (KLTilePopover *popover = popovers_[which])
        popover->showBeside(anchor);
}

void ChannelTreePopovers::close(Popover which)
{
    if (popovers_[which])
        popovers_[which]->hide();
}

bool ChannelTreePopovers::isShown(Popover which) const
{
    return popovers_[which] && popovers_[which]->isShown();
}
