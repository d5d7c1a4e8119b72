/*
 * Builds the main window's three sheets (the interval, the two-tab settings sheet and the about
 * sheet) as QDialogs parented to the window. It records each widget in a MainWindowSheets field
 * whose name matches the widget's object name. Texts, tab titles and button connections are left
 * to the window. All styling comes from one shared style sheet, whose property selectors match the
 * heading, describe and accent properties the helpers set. open lets only one of the three sheets
 * be visible at a time.
 */
#include "ui/mainwindow/MainWindowSheets.h"

#include "ui/common/UiFonts.h"
#include "ui/common/UiImageLibrary.h"
#include "ui/widgets/KLNumberFormatter.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wp::ui {

namespace {

// Set on each sheet, so it reaches every widget in that sheet. The [heading], [describe] and
// [accent] selectors match the dynamic properties set by heading(), button() and on
// lbResetDescribe.
const char kSheetStyle[] = R"(
QDialog { background-color: #2a2f35; border: 1px solid #3a4048; }
QLabel { color: #e6e9ed; }
QLabel[heading="true"] { color: #e6e9ed; font-weight: bold; }
QLabel[describe="true"] { color: #9aa3ad; }
QCheckBox { color: #e6e9ed; spacing: 8px; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 3px; border: 1px solid #6b737c;
    background: #1e2226; }
QCheckBox::indicator:hover { border-color: #2d8cf0; }
QCheckBox::indicator:checked { background: #2d8cf0; border-color: #2d8cf0;
    image: url(:/images/sheet_check.svg); }
QLineEdit {
    background-color: #1e2226; color: #e6e9ed; border: 1px solid #3a4048; border-radius: 3px;
    padding: 4px 8px; selection-background-color: #2d8cf0;
}
QLineEdit:focus { border-color: #2d8cf0; }
QPushButton {
    background-color: #3a4048; color: #e6e9ed; border: none; border-radius: 3px; padding: 6px 18px;
}
QPushButton:hover { background-color: #4a525c; }
QPushButton:pressed { background-color: #2470c8; }
QPushButton[accent="true"] { background-color: #2d8cf0; color: #ffffff; }
QPushButton[accent="true"]:hover { background-color: #4a9ff5; }
QPushButton[accent="true"]:pressed { background-color: #2470c8; }
QTabWidget::pane { border: 1px solid #3a4048; border-radius: 3px; top: -1px; background: #2a2f35; }
QTabBar::tab { background: #1e2226; color: #9aa3ad; padding: 6px 18px; border: 1px solid #3a4048;
    border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px; margin-right: 2px; }
QTabBar::tab:selected { background: #2a2f35; color: #e6e9ed; border-bottom: 2px solid #2d8cf0; }
QTabBar::tab:hover { color: #e6e9ed; }
)";

// The dialog is a child of `window`, so the window owns it. Window modality blocks only that
// window, not the whole application.
QDialog *sheet(const char *name, QWidget *window)
{
    auto *dialog = new QDialog(window);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setStyleSheet(QString::fromLatin1(kSheetStyle));
    // Closed through its own buttons only.
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    return dialog;
}

// The new widget is a QObject child of `parent`, which then owns it. Its object name is the field
// name it is stored under.
template <class Widget>
Widget *named(const char *name, QWidget *parent)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *heading(const char *name, QWidget *parent)
{
    QLabel *label = named<QLabel>(name, parent);
    label->setProperty("heading", true);
    return label;
}

// autoDefault is off so that Enter does not press whichever button has focus. Only a button marked
// with setDefault(true) answers Enter.
QPushButton *button(const char *name, QWidget *parent, bool accent)
{
    QPushButton *b = named<QPushButton>(name, parent);
    b->setProperty("accent", accent);
    b->setMinimumWidth(90);
    b->setAutoDefault(false);
    return b;
}

// The leading stretch pushes the buttons to the right, with Cancel left of OK. A null `cancel`
// gives the one-button row used by the about sheet.
QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *ok)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    if (cancel)
        row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

// The interval sheet is a label, a right-aligned 80-pixel field, a seconds label and Cancel/OK.
void buildInterval(MainWindowSheets &s, QWidget *window)
{
    s.panelInterval = sheet("panelInterval", window);
    s.lbInterval = named<QLabel>("lbInterval", s.panelInterval);
    s.tfInterval = named<QLineEdit>("tfInterval", s.panelInterval);
    // The validator is a child of the field, so it is freed with the field.
    s.tfInterval->setValidator(new KLNumberFormatter(s.tfInterval));
    s.tfInterval->setFixedWidth(80);
    s.tfInterval->setAlignment(Qt::AlignRight);
    s.lbSeconds = named<QLabel>("lbSeconds", s.panelInterval);
    // It is hidden and read-only, and its range spans years 1 to 9999 shown as "yyyy".
    s.pickerInterval = named<QDateTimeEdit>("pickerInterval", s.panelInterval);
    s.pickerInterval->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    s.pickerInterval->setDisplayFormat(QStringLiteral("yyyy"));
    s.pickerInterval->setReadOnly(true);
    s.pickerInterval->hide();
    s.btnIntervalOK = button("btnIntervalOK", s.panelInterval, true);
    // Enter confirms the interval.
    s.btnIntervalOK->setDefault(true);
    s.btnIntervalCancel = button("btnIntervalCancel", s.panelInterval, false);

    auto *field = new QHBoxLayout;
    field->setSpacing(10);
    field->addWidget(s.lbInterval);
    field->addWidget(s.tfInterval);
    field->addWidget(s.lbSeconds);
    field->addStretch(1);
    auto *layout = new QVBoxLayout(s.panelInterval);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(20);
    layout->addLayout(field);
    layout->addLayout(buttonRow(s.btnIntervalCancel, s.btnIntervalOK));
}

// Tab pages share these margins and spacing; the layout is installed on `page`.
QVBoxLayout *section(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    return layout;
}

// The general tab holds event alerts and a reset row; the video tab holds window display and zoom.
// The controller maps the boxes to settings by these fields.
void buildSettings(MainWindowSheets &s, QWidget *window)
{
    s.panelSettings = sheet("panelSettings", window);
    s.tabSettings = named<QTabWidget>("tabSettings", s.panelSettings);

    // Created under tabSettings; addTab below reparents it into the tab's page stack.
    s.itemGeneral = named<QWidget>("itemGeneral", s.tabSettings);
    s.lbEventNotification = heading("lbEventNotification", s.itemGeneral);
    s.chbEnableWatchpostAlert = named<QCheckBox>("chbEnableWatchpostAlert", s.itemGeneral);
    s.cheEnableDiskAlert = named<QCheckBox>("cheEnableDiskAlert", s.itemGeneral);
    s.lbDisplayOrder = heading("lbDisplayOrder", s.itemGeneral);
    s.lbResetDescribe = named<QLabel>("lbResetDescribe", s.itemGeneral);
    s.lbResetDescribe->setProperty("describe", true);
    s.lbResetDescribe->setWordWrap(true);
    // Nothing is connected to the reset button here.
    s.btnReset = button("btnReset", s.itemGeneral, false);
    QVBoxLayout *general = section(s.itemGeneral);
    general->addWidget(s.lbEventNotification);
    general->addWidget(s.chbEnableWatchpostAlert);
    general->addWidget(s.cheEnableDiskAlert);
    general->addSpacing(14);
    general->addWidget(s.lbDisplayOrder);
    // The description takes the spare width and wraps, keeping btnReset at its own size on the
    // right.
    auto *reset = new QHBoxLayout;
    reset->addWidget(s.lbResetDescribe, 1);
    reset->addWidget(s.btnReset);
    general->addLayout(reset);
    general->addStretch(1);

    s.itemVideo = named<QWidget>("itemVideo", s.tabSettings);
    s.lbVideoWindows = heading("lbVideoWindows", s.itemVideo);
    s.chbHighlightWindow = named<QCheckBox>("chbHighlightWindow", s.itemVideo);
    s.chbDisplayUnAuthen = named<QCheckBox>("chbDisplayUnAuthen", s.itemVideo);
    s.chbDisplayUnConfigure = named<QCheckBox>("chbDisplayUnConfigure", s.itemVideo);
    s.lbPerformance = heading("lbPerformance", s.itemVideo);
    s.chbEnableOnlyOneZoom = named<QCheckBox>("chbEnableOnlyOneZoom", s.itemVideo);
    QVBoxLayout *video = section(s.itemVideo);
    video->addWidget(s.lbVideoWindows);
    video->addWidget(s.chbHighlightWindow);
    video->addWidget(s.chbDisplayUnAuthen);
    video->addWidget(s.chbDisplayUnConfigure);
    video->addSpacing(14);
    video->addWidget(s.lbPerformance);
    video->addWidget(s.chbEnableOnlyOneZoom);
    video->addStretch(1);

    // The titles stay empty here for the window to set.
    s.tabSettings->addTab(s.itemGeneral, QString());
    s.tabSettings->addTab(s.itemVideo, QString());
    s.btnSettingsOK = button("btnSettingsOK", s.panelSettings, true);
    s.btnSettingsOK->setDefault(true);
    s.btnSettingsCancel = button("btnSettingsCancel", s.panelSettings, false);
    auto *layout = new QVBoxLayout(s.panelSettings);
    layout->setContentsMargins(20, 20, 20, 18);
    layout->setSpacing(16);
    layout->addWidget(s.tabSettings);
    layout->addLayout(buttonRow(s.btnSettingsCancel, s.btnSettingsOK));
    // Keeps both tabs wide enough for their wrapped description and checkbox texts.
    s.panelSettings->setMinimumWidth(480);
}

// The icon sits top-aligned on the left, and the text column takes the rest of the width. Close is
// the only button and the default.
void buildAbout(MainWindowSheets &s, QWidget *window)
{
    s.panelAbout = sheet("panelAbout", window);
    auto *icon = named<QLabel>("aboutIcon", s.panelAbout);
    // The icon label is not kept in MainWindowSheets, so the window cannot reach it by field.
    icon->setPixmap(UiImageLibrary::pixmap(QStringLiteral("about_logo")));
    s.lbProduct = named<QLabel>("lbProduct", s.panelAbout);
    s.lbProduct->setFont(systemFont(20));
    s.lbVersion = named<QLabel>("lbVersion", s.panelAbout);
    s.btnAboutClose = button("btnAboutClose", s.panelAbout, true);
    s.btnAboutClose->setDefault(true);
    auto *text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(s.lbProduct);
    text->addWidget(s.lbVersion);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto *layout = new QVBoxLayout(s.panelAbout);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(20);
    layout->addLayout(top);
    layout->addLayout(buttonRow(nullptr, s.btnAboutClose));
    s.panelAbout->setMinimumWidth(320);
}

} // namespace

// Every field is filled by these three calls. The struct holds only pointers, so returning it by
// value hands over no widgets; they stay owned by `window`.
MainWindowSheets MainWindowSheets::build(QWidget *window)
{
    MainWindowSheets s;
    buildInterval(s, window);
    buildSettings(s, window);
    buildAbout(s, window);
    return s;
}

// build must have run first, since all three panels are dereferenced. QDialog::open shows the
// sheet window-modal and returns at once.
void MainWindowSheets::open(QDialog *sheet) const
{
    for (QDialog *open : {panelInterval, panelSettings, panelAbout})
        if (open->isVisible())
            return;
    sheet->open();
}

} // namespace wp::ui
