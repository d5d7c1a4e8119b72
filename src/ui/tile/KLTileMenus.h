#pragma once

#include "ui/tile/KLTilePopover.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <initializer_list>

class KLTileMenuActions;

// A tile's six popover menus (camera configuration, camera information, PTZ,
// tracking, presets, streams): their rows, check marks and titles, and the
// preset and stream lists. Rows report to the tile through KLTileMenuActions.
//
// Threads: main thread only. The popovers are windows owned by `owner` (the
// tile's view), so they go with it; the actions are not owned.
class KLTileMenus : public QObject {
    Q_OBJECT
public:
    enum Popover { CameraConfigure, CameraInformation, PtzControl, Tracking, Presets, Streams, PopoverCount };
    enum Row {
        CameraConfigRow,
        RemoveRow,
        PropertyRow,
        ShowStreamInfoRow,
        ConnectHomepageRow,
        ClickGoRow,
        ControlPanelRow,
        TrackingRow,
        TrackSettingRow,
        EnableTrackingRow,
        RowCount
    };

    KLTileMenus(KLTileMenuActions &actions, QWidget *owner);
    ~KLTileMenus() override;

    KLTilePopover *popover(Popover which) const { return popovers_[which]; }
    bool isShown(Popover which) const;
    bool isAnyShown() const;
    void close(Popover which);
    // Closes the popover when it is shown, else shows it at `sender`'s right edge.
    void toggle(Popover which, const QWidget *sender);

    KLMenuRowButton *row(Row which) const { return rows_[which]; }
    // Null for the rows that have none (camera configuration).
    KLCheckMarkView *checkMark(Row which) const { return checks_[which]; }

    // Rows and heights of the camera-information and PTZ popovers (their
    // first row only with multiple streams / click-and-go), and every title.
    void initButtonMenus(bool clickGoSupported, bool multiStreamSupported);
    // One row per preset name, tagged with its index.
    void initPresetItems(const QStringList &names);
    // One row per stream title, tagged with its index; `currentStreamID`'s
    // row is checked.
    void initStreamItems(const QStringList &titles, qint64 currentStreamID);
    void updateCheckedState(qint64 currentStreamID);

    // The list rows, top to bottom.
    QList<KLMenuRowButton *> presetRows() const { return listRows(Presets); }
    QList<KLMenuRowButton *> streamRows() const { return listRows(Streams); }
    QList<KLCheckMarkView *> streamCheckMarks() const;

private:
    void placeRows(Popover which, std::initializer_list<Row> rows, bool firstShown);
    QList<KLMenuRowButton *> listRows(Popover which) const;
    void fillList(Popover which, const QStringList &titles, void (KLTileMenuActions::*action)(qint64));

    KLTileMenuActions &actions_;
    std::array<QPointer<KLTilePopover>, PopoverCount> popovers_;
    std::array<QPointer<KLMenuRowButton>, RowCount> rows_;
    std::array<QPointer<KLCheckMarkView>, RowCount> checks_;
};
