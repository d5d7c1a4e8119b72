#pragma once

#include <QtGlobal>

// What a tile's popover rows do when chosen; the tile implements it.
// Threads: main thread only. The menus do not own it.
class KLTileMenuActions {
public:
    virtual ~KLTileMenuActions() = default;

    virtual void cameraConfigureMenuItemClicked() {}
    virtual void removeMenuItemClicked() {}
    virtual void propertiesMenuItemClicked() {}
    virtual void showStreamInfoMenuItemClicked() {}
    virtual void connectToCameraHomepageMenuItemClicked() {}
    virtual void clickGoMenuItemClicked() {}
    virtual void ptzControlPanelMenuItemClicked() {}
    virtual void trackingMenuItemClicked() {}
    virtual void trackSettingMenuItemClicked() {}
    virtual void enableTrackingMenuItemClicked() {}
    // The row's tag: the preset's or the stream's index in its list.
    virtual void presetSelected(qint64 tag) { (void)tag; }
    virtual void streamSelected(qint64 tag) { (void)tag; }

protected:
    KLTileMenuActions() = default;
    KLTileMenuActions(const KLTileMenuActions &) = default;
    KLTileMenuActions &operator=(const KLTileMenuActions &) = default;
};
