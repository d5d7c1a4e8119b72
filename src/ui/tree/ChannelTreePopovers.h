#pragma once

#include <QObject>
#include <QPointer>

#include <array>

class KLMenuRowButton;
class KLTilePopover;
class QWidget;

// The channel trees' four popover menus and their nine buttons, named as
// the window knows them: popServerLevel1 (popConnectBtn,
// popServerSettingsBtn, popSettingBtn), popServerLevel2 (popVaultdeskBtn,
// popFTPBtn, popFileExplorerBtn), popCamera (popSetCameraBtn,
// popRemoveCameraBtn) and popEmptyCamera (popAddCameraBtn). The window sets
// the titles and connects the buttons.
//
// Threads: main thread only. The popovers are windows owned by `owner`.
class ChannelTreePopovers : public QObject {
    Q_OBJECT
public:
    enum Popover { ServerLevel1, ServerLevel2, Camera, EmptyCamera, PopoverCount };
    enum Button {
        ConnectBtn,
        ServerSettingsBtn,
        SettingBtn,
        VaultdeskBtn,
        FTPBtn,
        FileExplorerBtn,
        SetCameraBtn,
        RemoveCameraBtn,
        AddCameraBtn,
        ButtonCount
    };

    explicit ChannelTreePopovers(QWidget *owner);
    ~ChannelTreePopovers() override;

    KLTilePopover *popover(Popover which) const { return popovers_[which]; }
    KLMenuRowButton *button(Button which) const { return buttons_[which]; }

    // Shows the popover with its left edge on the right edge of `anchor`
    // (top-left screen coordinates), centred on it vertically.
    void showBeside(Popover which, const QRect &anchor);
    void close(Popover which);
    bool isShown(Popover which) const;

private:
    std::array<QPointer<KLTilePopover>, PopoverCount> popovers_{};
    std::array<KLMenuRowButton *, ButtonCount> buttons_{};
};
