#pragma once

class QCheckBox;
class QDateTimeEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The main window's three sheets as an interface file would give them: the
// sequential-paging interval, the settings with their two tabs, and the
// about sheet. Object names are the outlets' names. The window sets the
// texts and connects the buttons; each sheet is window-modal on `window`.
// Threads: main thread only. The sheets belong to `window`.
namespace wp::ui {

struct MainWindowSheets {
    QDialog *panelInterval = nullptr;
    QLabel *lbInterval = nullptr;
    QLineEdit *tfInterval = nullptr;
    QLabel *lbSeconds = nullptr;
    QPushButton *btnIntervalOK = nullptr;
    QPushButton *btnIntervalCancel = nullptr;
    // Receives the interval as the year of a date; not shown.
    QDateTimeEdit *pickerInterval = nullptr;

    QDialog *panelSettings = nullptr;
    QTabWidget *tabSettings = nullptr;
    QWidget *itemGeneral = nullptr;
    QWidget *itemVideo = nullptr;
    QLabel *lbEventNotification = nullptr;
    QLabel *lbDisplayOrder = nullptr;
    QLabel *lbResetDescribe = nullptr;
    QLabel *lbVideoWindows = nullptr;
    QLabel *lbPerformance = nullptr;
    QCheckBox *chbEnableWatchpostAlert = nullptr;
    QCheckBox *cheEnableDiskAlert = nullptr;
    QPushButton *btnReset = nullptr;
    QCheckBox *chbHighlightWindow = nullptr;
    QCheckBox *chbDisplayUnAuthen = nullptr;
    QCheckBox *chbDisplayUnConfigure = nullptr;
    QCheckBox *chbEnableOnlyOneZoom = nullptr;
    QPushButton *btnSettingsOK = nullptr;
    QPushButton *btnSettingsCancel = nullptr;

    QDialog *panelAbout = nullptr;
    QLabel *lbProduct = nullptr;
    QLabel *lbVersion = nullptr;
    QPushButton *btnAboutClose = nullptr;

    static MainWindowSheets build(QWidget *window);

    // Opens `sheet` unless one of the three is open: one sheet at a time on the window.
    void open(QDialog *sheet) const;
};

} // namespace wp::ui
