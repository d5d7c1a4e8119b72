/*
 * Keeps six on/off settings in a QSettings store and moves them between that store, the event log,
 * the grid's model and the settings sheet. initDefaultSettings reads each key, writing its default
 * when it is missing, and pushes the values into the event log and the model. From then on the
 * getters read the live values back from those two, not from the store. The sheet is checked from
 * the getters; OK pushes the boxes into the log and the model, writes all six back and emits
 * settingsApplied, while Cancel only closes the sheet. tileFractions reads a layout's stored tile
 * geometry straight from the store.
 */
#include "ui/mainwindow/MainWindowSettingsController.h"

#include "ui/mainwindow/EventLogController.h"
#include "ui/mainwindow/MainWindowModel.h"
#include "ui/mainwindow/MainWindowSheets.h"

#include <QCheckBox>
#include <QDialog>
#include <QSettings>

#include <cstdlib>

using namespace wp::ui;

namespace {

// A store key with its default; the same key is read in initDefaultSettings and written in
// updateDefaultSettings, so renaming one here moves both.
struct BoolSetting {
    const char *key;
    bool defaultValue;
};
constexpr BoolSetting kNotifyHardDiskEvent{"notify_hard_disk_event", true};
constexpr BoolSetting kNotifyMonitorEvent{"notify_monitor_event", true};
constexpr BoolSetting kEnableRedAlarmFrame{"enable_red_alarm_frame", false};
constexpr BoolSetting kShowChannelWithoutPermission{"show_channel_without_permission", true};
constexpr BoolSetting kShowChannelNotSet{"show_channel_not_set", true};
constexpr BoolSetting kOneChannelDigitalZoom{"one_channel_digital_zoom", false};

// After the first load the store holds every key, because a missing one is written with its
// default before that default is returned. A present value goes through QVariant::toBool, so a
// stored string "false" reads as false.
bool readOrWriteDefault(QSettings &settings, const BoolSetting &setting)
{
    const QString key = QString::fromLatin1(setting.key);
    if (settings.contains(key))
        return settings.value(key).toBool();
    settings.setValue(key, setting.defaultValue);
    return setting.defaultValue;
}

// The text's leading number as a 32-bit float; 0 when there is none.
float leadingFloat(const QString &text)
{
    // strtof stops at the first character that cannot continue a number, so "0.25px" gives 0.25,
    // while "abc" or a missing key (an empty string) gives 0.
    const QByteArray bytes = text.toLatin1();
    return std::strtof(bytes.constData(), nullptr);
}

} // namespace

// With no store given, a default QSettings is made and owned here. ownSettings_ is declared before
// settings_, so it exists by the time settings_ binds to it.
MainWindowSettingsController::MainWindowSettingsController(QSettings *settings, EventLogController &eventLog,
                                                           MainWindowModel &model, const MainWindowSheets &sheets)
    : ownSettings_(settings ? nullptr : std::make_unique<QSettings>()),
      settings_(settings ? *settings : *ownSettings_), eventLog_(eventLog), model_(model), sheets_(sheets)
{
}

MainWindowSettingsController::~MainWindowSettingsController() = default;

void MainWindowSettingsController::initDefaultSettings()
{
    const bool notifyHardDiskEvent = readOrWriteDefault(settings_, kNotifyHardDiskEvent);
    const bool notifyMonitorEvent = readOrWriteDefault(settings_, kNotifyMonitorEvent);
    // The alert pair goes in as disk first, monitor second; the red alarm frame is passed
    // separately.
    eventLog_.setSettings({notifyHardDiskEvent, notifyMonitorEvent}, readOrWriteDefault(settings_, kEnableRedAlarmFrame));
    const bool showUnPermitted = readOrWriteDefault(settings_, kShowChannelWithoutPermission);
    const bool showUnSet = readOrWriteDefault(settings_, kShowChannelNotSet);
    model_.setFilterSettings(showUnPermitted, showUnSet);
    model_.setOneChannelDigitalZoom(readOrWriteDefault(settings_, kOneChannelDigitalZoom));
}

// Read from the event log, so after OK this shows the applied value even before the store is
// written.
bool MainWindowSettingsController::bNotifyHardDiskEvent() const
{
    return eventLog_.alertSettings().bNotifyHardDiskEvent;
}

bool MainWindowSettingsController::bNotifyMonitorEvent() const
{
    return eventLog_.alertSettings().bNotifyMonitorEvent;
}

bool MainWindowSettingsController::bEnableRedAlarmFrame() const
{
    return eventLog_.bEnableRedAlarmFrame();
}

bool MainWindowSettingsController::bShowUnPermittedChannels() const
{
    return model_.bShowUnPermittedChannels();
}

bool MainWindowSettingsController::bShowUnSetChannels() const
{
    return model_.bShowUnSetChannels();
}

bool MainWindowSettingsController::bOneChannelDigitalZoom() const
{
    return model_.bOneChannelDigitalZoom();
}

// Writes all six whether or not they changed, taking each value from the getters.
void MainWindowSettingsController::updateDefaultSettings()
{
    settings_.setValue(QString::fromLatin1(kNotifyHardDiskEvent.key), bNotifyHardDiskEvent());
    settings_.setValue(QString::fromLatin1(kNotifyMonitorEvent.key), bNotifyMonitorEvent());
    settings_.setValue(QString::fromLatin1(kEnableRedAlarmFrame.key), bEnableRedAlarmFrame());
    settings_.setValue(QString::fromLatin1(kShowChannelWithoutPermission.key), bShowUnPermittedChannels());
    settings_.setValue(QString::fromLatin1(kShowChannelNotSet.key), bShowUnSetChannels());
    settings_.setValue(QString::fromLatin1(kOneChannelDigitalZoom.key), bOneChannelDigitalZoom());
}

// The boxes are reset from the current values on every call, so edits left on a cancelled sheet do
// not survive. If another sheet is already open, open does nothing, but the boxes are still set.
void MainWindowSettingsController::showSettingsSheet()
{
    const MainWindowSheets &s = sheets_;
    s.chbEnableWatchpostAlert->setChecked(bNotifyMonitorEvent());
    s.cheEnableDiskAlert->setChecked(bNotifyHardDiskEvent());
    s.chbHighlightWindow->setChecked(bEnableRedAlarmFrame());
    s.chbDisplayUnAuthen->setChecked(bShowUnPermittedChannels());
    s.chbDisplayUnConfigure->setChecked(bShowUnSetChannels());
    s.chbEnableOnlyOneZoom->setChecked(bOneChannelDigitalZoom());
    s.open(s.panelSettings);
}

// The log and the model take the new values before updateDefaultSettings runs, because it reads
// them back through the getters.
void MainWindowSettingsController::btnSettingsOKClicked()
{
    const MainWindowSheets &s = sheets_;
    s.panelSettings->accept();
    eventLog_.setSettings({s.cheEnableDiskAlert->isChecked(), s.chbEnableWatchpostAlert->isChecked()},
                          s.chbHighlightWindow->isChecked());
    model_.setOneChannelDigitalZoom(s.chbEnableOnlyOneZoom->isChecked());
    // The selected tile is remembered in the list paged before the change.
    model_.changeFilterSettings(s.chbDisplayUnAuthen->isChecked(), s.chbDisplayUnConfigure->isChecked());
    updateDefaultSettings();
    emit settingsApplied();
}

// Nothing is applied; accept only closes the sheet.
void MainWindowSettingsController::btnSettingsCancelClicked()
{
    sheets_.panelSettings->accept();
}

TileFractions MainWindowSettingsController::tileFractions(std::int64_t layout, std::int64_t position) const
{
    // For layout 2, position 5 the keys are "layout2/window5/positionX" and so on. Each missing
    // key reads as 0 through leadingFloat.
    const QString window = QStringLiteral("layout%1/window%2/").arg(layout).arg(position);
    const auto read = [&](const char *key) {
        return leadingFloat(settings_.value(window + QLatin1String(key)).toString());
    };
    return {read("positionX"), read("positionY"), read("sizeW"), read("sizeH")};
}
