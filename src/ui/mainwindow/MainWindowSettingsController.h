#pragma once

#include "ui/mainwindow/MainWindowModelHost.h"

#include <QObject>

#include <memory>

class EventLogController;
class QSettings;

namespace wp::ui {
class MainWindowModel;
struct MainWindowSheets;
} // namespace wp::ui

// The main window's six settings in the user's settings store: read (and
// written with their defaults when missing) as the window loads, shown and
// changed on the settings sheet, and written back when the sheet is
// confirmed. The three event settings live in the event log, the filter and
// the one-channel zoom in the grid's model; this class moves them between
// those and the store. It also reads the tiles' stored fractions of a layout.
//
// Threads: main thread only. Owned by the main window's controller, which
// outlives it together with the event log, the grid's model and the sheets
// (filled in when the window loads); the store is the caller's when given,
// else its own.
class MainWindowSettingsController : public QObject {
    Q_OBJECT
public:
    MainWindowSettingsController(QSettings *settings, EventLogController &eventLog, wp::ui::MainWindowModel &model,
                                 const wp::ui::MainWindowSheets &sheets);
    ~MainWindowSettingsController() override;

    bool bNotifyHardDiskEvent() const;
    bool bNotifyMonitorEvent() const;
    bool bEnableRedAlarmFrame() const;
    bool bShowUnPermittedChannels() const;
    bool bShowUnSetChannels() const;
    bool bOneChannelDigitalZoom() const;
    void initDefaultSettings();
    void updateDefaultSettings();

    // The settings sheet, checked as the settings stand.
    void showSettingsSheet();
    void btnSettingsOKClicked();
    void btnSettingsCancelClicked();

    // Where the stored layout puts the tile at `position`; zeros when unset.
    wp::ui::TileFractions tileFractions(std::int64_t layout, std::int64_t position) const;

signals:
    // The confirmed sheet changed the settings; the window redraws what they filter.
    void settingsApplied();

private:
    std::unique_ptr<QSettings> ownSettings_;
    QSettings &settings_;
    EventLogController &eventLog_;
    wp::ui::MainWindowModel &model_;
    const wp::ui::MainWindowSheets &sheets_;
};
