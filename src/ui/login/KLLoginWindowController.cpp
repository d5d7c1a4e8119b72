/*
 * Runs the login window. It builds the fields, the remembering switches and three window-modal
 * sheets, restores remembered values from QSettings and the password from the LoginKeyring, and on
 * Login checks the fields and hands a KLNVRServer to KLDataService. Replies arrive through the
 * ServiceBridge signals. notifyLoginFail shows a failure sheet or one of two certificate
 * questions; accepting a question pins the fingerprint and logs in again. notifyLoginSuccess saves
 * the settings, opens the main window from the factory, writes or deletes the password and closes
 * this window. loginPending_, pendingServer_ and abandonedServer_ let a newer login replace an
 * older one while late replies about the older are ignored.
 */
#include "ui/login/KLLoginWindowController.h"

#include "ui/common/ServiceBridge.h"
#include "ui/common/UiFonts.h"
#include "ui/common/UiImageLibrary.h"
#include "service/dataservice/KLDataService.h"
#include "service/http/TlsTrustStore.h"
#include "ui/login/BusyIndicator.h"
#include "ui/login/LoginAddress.h"
#include "ui/login/LoginFieldText.h"
#include "ui/login/LoginPort.h"
#include "ui/login/TrustedCertificates.h"
#include "service/records/KLNVRServer.h"

#include <QDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <utility>

using wp::ui::LoginKeyring;

namespace {

// These are the two images a switch's picture button shows, chosen in showSwitch.
const QString kCheckedImage = QStringLiteral("checked_ok.png");
const QString kUncheckedImage = QStringLiteral("checkbox.png");

// Rules select widgets by object name or by the dynamic properties accent, fingerprint and
// switchPart. Renaming an object or dropping a property silently loses its style.
const char kStyleSheet[] = R"(
KLLoginWindowController { background-color: #1e2226; }
QDialog { background-color: #2a2f35; border: 1px solid #3a4048; }
QLabel { color: #e6e9ed; }
QLabel#keyringNotice, QLabel#droppedNotice { color: #f5a524; }
QLabel#untrustedCertificateTitle, QLabel#changedCertificateTitle { color: #f5a524; }
QLabel[fingerprint="true"] {
    background-color: #1e2226; border: 1px solid #3a4048; border-radius: 3px; padding: 8px 10px;
}
QLineEdit {
    background-color: #2a2f35; color: #e6e9ed; border: 1px solid #3a4048; border-radius: 3px;
    padding: 5px 8px; selection-background-color: #2d8cf0;
}
QLineEdit:focus { border-color: #2d8cf0; }
QPushButton {
    background-color: #3a4048; color: #e6e9ed; border: none; border-radius: 3px; padding: 7px 20px;
}
QPushButton:hover { background-color: #4a525c; }
QPushButton:pressed { background-color: #2470c8; }
QPushButton#login_btn, QPushButton[accent="true"] { background-color: #2d8cf0; color: #ffffff; }
QPushButton#login_btn:hover, QPushButton[accent="true"]:hover { background-color: #4a9ff5; }
QPushButton#login_btn:pressed, QPushButton[accent="true"]:pressed { background-color: #2470c8; }
QPushButton#login_btn:disabled { background-color: #3a4048; color: #6b737c; }
QPushButton[switchPart="true"] { background: transparent; color: #ffffff; padding: 0; text-align: left; }
)";

// Makes one half of a switch, either its picture or its caption. The switchPart property gives it
// the transparent, left-aligned style.
QPushButton *newSwitchPart(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("switchPart", true);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// "AB:CD:..." as two rows of half the bytes each: easier to compare by eye
// than one long line.
QString inTwoRows(const QString &fingerprint)
{
    // Accepts only the "XX:XX:..." length pattern, where n bytes take 3n - 1 characters. For
    // example, "AB:CD:EF:01" (11 characters, 4 bytes) splits at 6 into "AB:CD" and "EF:01", and a
    // SHA-256 fingerprint's 95 characters give two rows of 16 bytes. Any other length, including
    // an empty string, comes back unchanged.
    const qsizetype bytes = (fingerprint.size() + 1) / 3;
    if (bytes < 2 || fingerprint.size() != bytes * 3 - 1)
        return fingerprint;
    const qsizetype secondRow = bytes / 2 * 3;
    return fingerprint.left(secondRow - 1) + QLatin1Char('\n') + fingerprint.mid(secondRow);
}

// The text is plain and selectable in the system fixed-width font, so that a fingerprint can be
// copied and compared column by column.
QLabel *newFingerprintLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("fingerprint", true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    label->setFont(fixed);
    return label;
}

} // namespace

// The settings pointer may be null, in which case withSettings falls back to a default QSettings.
// The bridge is connected before the widgets exist, and buildWindow must run before windowDidLoad,
// which fills them.
KLLoginWindowController::KLLoginWindowController(QWidget *parentWindow, MainWindowFactory mainWindowFactory,
                                                 std::shared_ptr<LoginKeyring> keyring, QSettings *settings)
    : QWidget(parentWindow, Qt::Window),
      mainWindowFactory_(std::move(mainWindowFactory)),
      keyring_(std::move(keyring)),
      settings_(settings),
      bridge_(wp::ui::ServiceBridge::create())
{
    setObjectName(QStringLiteral("KLLoginWindowController"));
    // Never reused: a logout opens a new login window.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(bridge_.get(), &wp::ui::ServiceBridge::loginFail, this, &KLLoginWindowController::notifyLoginFail);
    connect(bridge_.get(), &wp::ui::ServiceBridge::loginSuccess, this,
            &KLLoginWindowController::notifyLoginSuccess);
    buildWindow();
    windowDidLoad();
}

KLLoginWindowController::~KLLoginWindowController()
{
    // This keeps the service from signalling a bridge whose window is gone when the window closes
    // without a successful login.
    KLDataService::sharedInstance().removeListener(bridge_);
}

// Runs work on the injected settings, or else on a default QSettings that lives only for this call
// and writes its changes back when destroyed.
template <typename Work>
void KLLoginWindowController::withSettings(Work &&work)
{
    if (settings_) {
        work(*settings_);
        return;
    }
    QSettings settings;
    work(settings);
}

// Creates and lays out the widgets only; their texts, fonts and restored values are set in
// windowDidLoad.
void KLLoginWindowController::buildWindow()
{
    setWindowTitle(QStringLiteral("Watchpost"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kStyleSheet));

    serverName_lb = new QLabel(this);
    serverName_lb->setObjectName(QStringLiteral("serverName_lb"));
    userName_lb = new QLabel(this);
    userName_lb->setObjectName(QStringLiteral("userName_lb"));
    password_lb = new QLabel(this);
    password_lb->setObjectName(QStringLiteral("password_lb"));

    serverName_tf = new QLineEdit(this);
    serverName_tf->setObjectName(QStringLiteral("serverName_tf"));
    port_tf = new QLineEdit(this);
    port_tf->setObjectName(QStringLiteral("port_tf"));
    port_tf->setFixedWidth(100);
    userName_tf = new QLineEdit(this);
    userName_tf->setObjectName(QStringLiteral("userName_tf"));
    password_tf = new QLineEdit(this);
    password_tf->setObjectName(QStringLiteral("password_tf"));
    password_tf->setEchoMode(QLineEdit::Password);
    // textEdited fires only for user edits, not for setText, so this records typing and leaves the
    // keyring's later answer unable to overwrite it.
    connect(password_tf, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(10);
    fields->setColumnMinimumWidth(1, 300);
    fields->addWidget(serverName_lb, 0, 0);
    fields->addWidget(serverName_tf, 0, 1);
    // The address and port share row 0, while the user name and password span both columns under
    // them.
    fields->addWidget(port_tf, 0, 2);
    fields->addWidget(userName_lb, 1, 0);
    fields->addWidget(userName_tf, 1, 1, 1, 2);
    fields->addWidget(password_lb, 2, 0);
    fields->addWidget(password_tf, 2, 1, 1, 2);

    auto *switches = new QVBoxLayout;
    switches->setSpacing(6);
    // The picture and the caption call the same toggling slot. The picture's checked state is then
    // overwritten by showSwitch from the toggled bool, so the bool stays the only source of the
    // switch's state.
    const auto addSwitch = [&](QPushButton *&picture, const QString &pictureName, QPushButton *&caption,
                               const QString &captionName, void (KLLoginWindowController::*action)()) {
        picture = newSwitchPart(pictureName, this);
        picture->setCheckable(true);
        picture->setIconSize(QSize(23, 23));
        picture->setFixedSize(23, 23);
        caption = newSwitchPart(captionName, this);
        connect(picture, &QPushButton::clicked, this, action);
        connect(caption, &QPushButton::clicked, this, action);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(picture);
        row->addWidget(caption, 1);
        switches->addLayout(row);
    };
    addSwitch(rememberServer_sqb, QStringLiteral("rememberServer_sqb"), rememberServer_chb,
              QStringLiteral("rememberServer_chb"), &KLLoginWindowController::rememberServerChecked);
    addSwitch(rememberAdmin_sqb, QStringLiteral("rememberAdmin_sqb"), rememberAdmin_chb,
              QStringLiteral("rememberAdmin_chb"), &KLLoginWindowController::rememberAdminChecked);
    addSwitch(ssl_sqb, QStringLiteral("ssl_sqb"), ssl_chb, QStringLiteral("ssl_chb"),
              &KLLoginWindowController::enableSSLChecked);

    // Both notices stay hidden until a text is given: a missing or refusing keyring, or remembered
    // values dropped for an invisible character.
    keyringNotice_ = new QLabel(this);
    keyringNotice_->setObjectName(QStringLiteral("keyringNotice"));
    keyringNotice_->setWordWrap(true);
    keyringNotice_->hide();
    droppedNotice_ = new QLabel(this);
    droppedNotice_->setObjectName(QStringLiteral("droppedNotice"));
    droppedNotice_->setWordWrap(true);
    droppedNotice_->hide();

    // The indicator is shown and spun only while a login is pending; see setLoginPending.
    loginIndicator = new wp::ui::BusyIndicator(this);
    loginIndicator->setObjectName(QStringLiteral("loginIndicator"));
    loginIndicator->hide();
    login_btn = new QPushButton(this);
    login_btn->setObjectName(QStringLiteral("login_btn"));
    login_btn->setMinimumSize(150, 42);
    login_btn->setCursor(Qt::PointingHandCursor);
    // As the default button it answers Return inside the fields; keyPressEvent covers Return
    // elsewhere in the window.
    login_btn->setDefault(true);
    connect(login_btn, &QPushButton::clicked, this, &KLLoginWindowController::loginServerClicked);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(loginIndicator);
    actions->addSpacing(12);
    actions->addWidget(login_btn);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(32, 28, 32, 28);
    window->setSpacing(0);
    window->addLayout(fields);
    window->addSpacing(22);
    window->addLayout(switches);
    window->addSpacing(10);
    window->addWidget(keyringNotice_);
    window->addWidget(droppedNotice_);
    window->addSpacing(18);
    window->addLayout(actions);

    // The sheets are built once and reopened with new text each time; their widgets are also used
    // by windowDidLoad.
    panelLoginFailed = buildFailureSheet();
    certificateQuestion_ = buildCertificateQuestion();
    changedCertificateQuestion_ = buildChangedCertificateQuestion();
    // Without this order, Tab would follow creation order through the grid rather than address,
    // port, user name, password.
    setTabOrder(serverName_tf, port_tf);
    setTabOrder(port_tf, userName_tf);
    setTabOrder(userName_tf, password_tf);
}

QDialog *KLLoginWindowController::buildFailureSheet()
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("panelLoginFailed"));
    // Window-modal and opened with open(), the sheet blocks only this window and returns at once
    // rather than running its own loop.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(tr("Login"));
    loginFailed_lb = new QLabel(sheet);
    loginFailed_lb->setObjectName(QStringLiteral("loginFailed_lb"));
    // Plain text: the sheet never renders markup.
    loginFailed_lb->setTextFormat(Qt::PlainText);
    loginFailed_lb->setWordWrap(true);
    loginFailed_lb->setMinimumWidth(380);
    loginFailedOKBtn = new QPushButton(sheet);
    loginFailedOKBtn->setObjectName(QStringLiteral("loginFailedOKBtn"));
    loginFailedOKBtn->setProperty("accent", true);
    loginFailedOKBtn->setDefault(true);
    loginFailedOKBtn->setMinimumWidth(90);
    connect(loginFailedOKBtn, &QPushButton::clicked, this, &KLLoginWindowController::loginFailedOKBtnClicked);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(loginFailedOKBtn);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(18);
    layout->addWidget(loginFailed_lb);
    layout->addLayout(buttons);
    return sheet;
}

QDialog *KLLoginWindowController::buildCertificateQuestion()
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("panelUntrustedCertificate"));
    sheet->setWindowModality(Qt::WindowModal);
    // The question stays open until Cancel rejects it or Trust calls trustCertificateClicked,
    // which accepts it and logs in again.
    sheet->setWindowTitle(tr("Untrusted Certificate"));

    auto *title = new QLabel(tr("Untrusted Certificate"), sheet);
    title->setObjectName(QStringLiteral("untrustedCertificateTitle"));
    title->setFont(wp::ui::systemFont(15));
    certificateServer_ = new QLabel(sheet);
    certificateServer_->setObjectName(QStringLiteral("untrustedCertificate_lb"));
    certificateServer_->setTextFormat(Qt::PlainText);
    certificateServer_->setWordWrap(true);
    certificateFingerprint_ = newFingerprintLabel(QStringLiteral("certificateFingerprint_lb"), sheet);
    auto *question = new QLabel(tr("Trust it only if this is the fingerprint of your recorder's certificate. "
                                   "Trust this certificate and log in?"),
                                sheet);
    question->setWordWrap(true);

    auto *cancel = new QPushButton(tr("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("cancelCertificateBtn"));
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    auto *trust = new QPushButton(tr("Trust and Log In"), sheet);
    trust->setObjectName(QStringLiteral("trustCertificateBtn"));
    trust->setProperty("accent", true);
    // The trust button only reaches the controller, which takes the fingerprint from
    // questionedFingerprint_, set when the sheet was opened.
    connect(trust, &QPushButton::clicked, this, &KLLoginWindowController::trustCertificateClicked);
    // Refusing is what a stray Return does.
    cancel->setDefault(true);

    const QFont textFont = wp::ui::systemFont(13);
    for (QWidget *text : std::initializer_list<QWidget *>{certificateServer_, question, cancel, trust})
        text->setFont(textFont);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(trust);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(certificateServer_);
    layout->addWidget(certificateFingerprint_);
    layout->addWidget(question);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    return sheet;
}

QDialog *KLLoginWindowController::buildChangedCertificateQuestion()
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("panelChangedCertificate"));
    sheet->setWindowModality(Qt::WindowModal);
    // This sheet differs from the untrusted one by showing the pinned fingerprint beside the new
    // one, so the two can be compared before replacing.
    sheet->setWindowTitle(tr("Certificate Changed"));

    auto *title = new QLabel(tr("Certificate Changed"), sheet);
    title->setObjectName(QStringLiteral("changedCertificateTitle"));
    title->setFont(wp::ui::systemFont(15));
    changedCertificateServer_ = new QLabel(sheet);
    changedCertificateServer_->setObjectName(QStringLiteral("changedCertificate_lb"));
    changedCertificateServer_->setTextFormat(Qt::PlainText);
    changedCertificateServer_->setWordWrap(true);
    auto *pinnedCaption = new QLabel(tr("Trusted until now (SHA-256):"), sheet);
    pinnedFingerprint_ = newFingerprintLabel(QStringLiteral("pinnedFingerprint_lb"), sheet);
    auto *shownCaption = new QLabel(tr("Shown by the server now (SHA-256):"), sheet);
    shownFingerprint_ = newFingerprintLabel(QStringLiteral("shownFingerprint_lb"), sheet);
    auto *question = new QLabel(tr("Replace the trusted certificate only if you know that the recorder's "
                                   "certificate was renewed. Replace it and log in?"),
                                sheet);
    question->setWordWrap(true);

    auto *cancel = new QPushButton(tr("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("cancelReplaceCertificateBtn"));
    // Cancel only closes the sheet; the pin in TlsTrustStore stays as it was.
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    auto *replace = new QPushButton(tr("Replace and Log In"), sheet);
    replace->setObjectName(QStringLiteral("replaceCertificateBtn"));
    connect(replace, &QPushButton::clicked, this, &KLLoginWindowController::replaceCertificateClicked);
    // An attacker's certificate must not get in by a stray Return.
    cancel->setDefault(true);

    const QFont textFont = wp::ui::systemFont(13);
    for (QWidget *text : std::initializer_list<QWidget *>{changedCertificateServer_, pinnedCaption, shownCaption,
                                                          question, cancel, replace})
        text->setFont(textFont);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(replace);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(changedCertificateServer_);
    layout->addWidget(pinnedCaption);
    layout->addWidget(pinnedFingerprint_);
    layout->addWidget(shownCaption);
    layout->addWidget(shownFingerprint_);
    layout->addWidget(question);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    return sheet;
}

void KLLoginWindowController::windowDidLoad()
{
    // The switch captions use 18 against 13 for the fields and notices.
    serverName_lb->setText(tr("IP Address/Port"));
    userName_lb->setText(tr("User Name"));
    password_lb->setText(tr("Password"));

    // The fields and their labels in proportion to the switch captions.
    const QFont textFont = wp::ui::systemFont(13);
    for (QWidget *text : std::initializer_list<QWidget *>{serverName_lb, userName_lb, password_lb, serverName_tf,
                                                          port_tf, userName_tf, password_tf, keyringNotice_,
                                                          droppedNotice_, loginFailed_lb, loginFailedOKBtn})
        text->setFont(textFont);
    const QFont captionFont = wp::ui::systemFont(18);
    rememberServer_chb->setText(tr("Remember IP address/port"));
    rememberAdmin_chb->setText(tr("Remember user name and password"));
    ssl_chb->setText(tr("SSL"));
    for (QPushButton *caption : {rememberServer_chb, rememberAdmin_chb, ssl_chb, login_btn})
        caption->setFont(captionFont);
    login_btn->setText(tr("Login"));

    withSettings([this](QSettings &settings) {
        // Missing keys read as false, so on a first start all three switches are off.
        bRememberServer_ = settings.value(QStringLiteral("remember_ip")).toBool();
        bRememberAdmin_ = settings.value(QStringLiteral("remember_login")).toBool();
        bUseSSL_ = settings.value(QStringLiteral("ssl_login")).toBool();
        // A remembered text with an invisible character (from an older
        // program, or edited by hand) would look right in its field and be
        // refused at every login: it is dropped here and from the settings,
        // and the user types it again. Blanks around the address and the
        // port are no part of them, as at a login.
        QStringList dropped;
        // Yields the stored text or, when it holds an invisible character, clears the key and adds
        // the formatted reason to dropped. blanksAround lets leading and trailing blanks pass for
        // the address and port but not for the user name.
        const auto remembered = [&](const QString &key, bool blanksAround, const QString &whatWasDropped) {
            const QString text = settings.value(key).toString();
            const auto invisible = LoginFieldText::firstInvisibleCharacter(text, blanksAround);
            if (!invisible)
                return text;
            settings.setValue(key, QString());
            dropped << whatWasDropped.arg(LoginFieldText::nameOf(invisible->codePoint),
                                          QString::number(invisible->position));
            return QString();
        };
        // Remembered values fill the fields only while their switch is on; a key left from before
        // stays untouched until updateUserDefaults rewrites it.
        if (bRememberServer_) {
            serverName_tf->setText(remembered(QStringLiteral("server_ip"), true,
                                              tr("The remembered IP address held an invisible character, %1, at "
                                                 "position %2, so it was left empty. Type it again.")));
            port_tf->setText(remembered(QStringLiteral("server_port"), true,
                                        tr("The remembered port held an invisible character, %1, at position %2, "
                                           "so it was left empty. Type it again.")));
        }
        // The password is never read from the settings, whatever an older
        // file may hold there: it comes from the keyring.
        if (bRememberAdmin_)
            userName_tf->setText(remembered(QStringLiteral("login_name"), false,
                                            tr("The remembered user name held an invisible character, %1, at "
                                               "position %2, so it was left empty. Type it again.")));
        // Several dropped values are listed one per line in a single notice.
        droppedNotice_->setText(dropped.join(QLatin1Char('\n')));
        droppedNotice_->setVisible(!dropped.isEmpty());
    });
    showSwitch(rememberServer_sqb, bRememberServer_);
    showSwitch(rememberAdmin_sqb, bRememberAdmin_);
    showSwitch(ssl_sqb, bUseSSL_);

    loginFailed_lb->setText(tr("Invalid user name or password. Please try again."));
    loginFailedOKBtn->setText(tr("OK"));

    // This first call can only show the refused-at-last-login notice, because keyringMissing_
    // becomes true only after the read below answers.
    tellKeyringNotice();
    readRememberedPassword();
}

// A null keyring means no password is ever read, written or deleted.
void KLLoginWindowController::readRememberedPassword()
{
    if (!keyring_)
        return;
    // Asked even when the login is not remembered: the answer also tells
    // whether a keyring exists, for when the user turns remembering on.
    keyring_->readPassword([self = QPointer(this)](LoginKeyring::ReadResult result, const QString &password) {
        // The window deletes itself on close, so the answer may arrive after it is gone; the
        // QPointer then becomes null and the answer is dropped.
        if (self)
            self->keyringAnswered(result, password);
    });
}

void KLLoginWindowController::keyringAnswered(LoginKeyring::ReadResult result, const QString &password)
{
    switch (result) {
    case LoginKeyring::ReadResult::Found:
        // What the user typed meanwhile wins.
        if (bRememberAdmin_ && !passwordTyped_)
            password_tf->setText(password);
        break;
    case LoginKeyring::ReadResult::NotFound:
        break;
    case LoginKeyring::ReadResult::Unavailable:
        // This is kept so that turning the remember switch on later can still show the notice.
        keyringMissing_ = true;
        tellKeyringNotice();
        break;
    }
}

void KLLoginWindowController::tellKeyringNotice()
{
    // At most one notice is shown, and once shown it stays. Nothing is shown while remembering is
    // off.
    if (!keyring_ || !bRememberAdmin_ || !keyringNotice_->isHidden())
        return;
    // The missing-keyring text takes precedence over the refused-write text, and is shown only
    // when keyring_->takeUnavailableNotice() agrees.
    if (keyringMissing_ && keyring_->takeUnavailableNotice())
        keyringNotice_->setText(tr("No keyring is available on this desktop, so the password will not be remembered."));
    else if (keyring_->lastWriteRefused())
        keyringNotice_->setText(tr("At the last login the desktop keyring refused to store the password, or its "
                                   "prompt was cancelled, so the password was not remembered."));
    else
        return;
    keyringNotice_->show();
}

void KLLoginWindowController::showSwitch(QPushButton *picture, bool on)
{
    picture->setChecked(on);
    // The icon is fetched for the window's device pixel ratio, so it stays sharp on high-density
    // screens.
    picture->setIcon(wp::ui::UiImageLibrary::pixmap(on ? kCheckedImage : kUncheckedImage, devicePixelRatioF()));
}

void KLLoginWindowController::rememberServerChecked()
{
    bRememberServer_ = !bRememberServer_;
    showSwitch(rememberServer_sqb, bRememberServer_);
}

void KLLoginWindowController::rememberAdminChecked()
{
    bRememberAdmin_ = !bRememberAdmin_;
    showSwitch(rememberAdmin_sqb, bRememberAdmin_);
    // Turning remembering on may reveal a keyring notice that was held back while it was off.
    tellKeyringNotice();
}

void KLLoginWindowController::enableSSLChecked()
{
    bUseSSL_ = !bUseSSL_;
    showSwitch(ssl_sqb, bUseSSL_);
    // LoginPort::afterSslSwitch may leave the port alone by returning nothing; otherwise the field
    // takes its text.
    if (const auto port = LoginPort::afterSslSwitch(bUseSSL_, port_tf->text()))
        port_tf->setText(*port);
}

void KLLoginWindowController::loginServerClicked()
{
    // Only one login at a time: the service keeps a single pending login.
    // Pressing Login again gives the pending one up rather than waiting out
    // a silent server's time-out, and logs in with the fields as they are now.
    abandonPendingLogin();
    // Blanks around the address are no part of it; the field shows what is used.
    const QString address = serverName_tf->text().trimmed();
    if (address != serverName_tf->text())
        serverName_tf->setText(address);
    const QString userName = userName_tf->text();
    const QString password = password_tf->text();
    // The checks run in field order and only the first problem is shown, with its field focused.
    // The password is never checked.
    const std::pair<QLineEdit *, QString> problems[] = {{serverName_tf, addressProblem(address)},
                                                        {port_tf, portProblem(port_tf->text())},
                                                        {userName_tf, userNameProblem(userName)}};
    for (const auto &[field, problem] : problems) {
        if (problem.isNull())
            continue;
        showFailureSheet(problem);
        // Typing then replaces the whole text: an invisible character cannot
        // be found by eye.
        field->setFocus();
        field->selectAll();
        return;
    }
    // The port check above has passed, so the leading integer is the whole port.
    const qint32 port = LoginPort::leadingInteger(port_tf->text());

    auto server = std::make_shared<KLNVRServer>(address, port, bUseSSL_);
    server->setUserName(userName, password);
    // pendingServer_ is a weak reference, so the service's table decides how long the server
    // lives.
    pendingServer_ = server;

    // The certificate sheets and the pin are keyed by this host and port, so a retry after
    // trusting targets the same entry.
    attemptedHostPort_ = TrustedCertificates::hostPortOf(address, port);

    KLDataService &service = KLDataService::sharedInstance();
    // The listener is added before the server, so no reply can come before the window listens.
    service.addListener(bridge_);
    const bool accepted = service.addServer(server);
    // The pending state is set before a synchronous refusal is reported, so notifyLoginFail clears
    // it exactly as it does for a failure the service reports.
    setLoginPending(true);
    if (!accepted)
        notifyLoginFail(KLError{QString(), 5, QString()});
}

void KLLoginWindowController::keyPressEvent(QKeyEvent *event)
{
    // Only Return or Enter with no modifier, or with just the keypad one, logs in. Shift+Return,
    // for example, goes on to QWidget.
    const bool accept = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A disabled Login button lets the key pass on rather than being swallowed.
    if (accept && login_btn->isEnabled()) {
        login_btn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Each check returns a null string for no problem. The callers test isNull, and every message is
// non-null.
QString KLLoginWindowController::addressProblem(const QString &address) const
{
    if (address.isEmpty())
        return tr("Enter the server's IP address or host name.");
    if (const auto invisible = LoginFieldText::firstInvisibleCharacter(address))
        return tr("The IP address holds an invisible character, %1, at position %2. Clear the field and type the "
                  "address again.")
            .arg(LoginFieldText::nameOf(invisible->codePoint), QString::number(invisible->position));
    if (!LoginAddress::isHostOnly(address))
        return tr("The IP address field takes the server's IP address or host name alone, without a port or "
                  "path. The port goes in its own field.");
    return {};
}

QString KLLoginWindowController::portProblem(const QString &portText) const
{
    // Blanks around the port are no part of it, as at a login.
    if (const auto invisible = LoginFieldText::firstInvisibleCharacter(portText, true))
        return tr("The port holds an invisible character, %1, at position %2. Clear the field and type the port "
                  "again.")
            .arg(LoginFieldText::nameOf(invisible->codePoint), QString::number(invisible->position));
    // Any text that LoginPort::portNumber rejects gets this message.
    if (!LoginPort::portNumber(portText))
        return tr("The port must be a number from 1 to 65535.");
    return {};
}

QString KLLoginWindowController::userNameProblem(const QString &userName) const
{
    if (const auto invisible = LoginFieldText::firstInvisibleCharacter(userName))
        return tr("The user name holds an invisible character, %1, at position %2. Clear the field and type the "
                  "user name again.")
            .arg(LoginFieldText::nameOf(invisible->codePoint), QString::number(invisible->position));
    return {};
}

void KLLoginWindowController::abandonPendingLogin()
{
    // Without a pending login there is nothing to give up, and abandonedServer_ keeps its earlier
    // value.
    if (!loginPending_)
        return;
    if (const auto server = pendingServer_.lock())
        KLDataService::sharedInstance().abandonLogin(server);
    // The abandoned server is kept so that a success it reports late can be recognised and ignored
    // in notifyLoginSuccess.
    abandonedServer_ = std::exchange(pendingServer_, {});
    setLoginPending(false);
}

void KLLoginWindowController::setLoginPending(bool pending)
{
    // The indicator's visibility and animation always follow loginPending_.
    loginPending_ = pending;
    loginIndicator->setVisible(pending);
    if (pending)
        loginIndicator->startAnimation();
    else
        loginIndicator->stopAnimation();
}

void KLLoginWindowController::notifyLoginFail(const KLError &error)
{
    // The service takes a failed login's server out of its table before it
    // reports; while the pending one is still there, this failure is of a
    // login given up earlier.
    if (const auto pending = loginPending_ ? pendingServer_.lock() : nullptr;
        pending && KLDataService::sharedInstance().getNVRWithIP(pending->mIPAdderss(), pending->mPort()) == pending)
        return;
    setLoginPending(false);
    pendingServer_.reset();
    // Certificate codes count only from the operation domain and only with a fingerprint; without
    // one they fall to the code switch below.
    const bool fromOperation = error.domain == NSOperationRequestErrorDomain;
    if (fromOperation && !error.certificateFingerprint.isEmpty()) {
        if (error.code == KLOperationErrorUntrustedCertificate) {
            askToTrustCertificate(error.certificateFingerprint);
            return;
        }
        if (error.code == KLOperationErrorCertificateMismatch) {
            askToReplaceCertificate(error.certificateFingerprint);
            return;
        }
    }
    // Codes 3 and 7 have their own texts from any domain. The mismatch and host-not-found texts
    // apply only to the operation domain; from any other domain they fall through to the general
    // message.
    switch (error.code) {
    case 3:
        showFailureSheet(tr("Invalid user name or password. Please try again."));
        break;
    case 7:
        showFailureSheet(tr("Server error. Please try again."));
        break;
    case KLOperationErrorCertificateMismatch:
        if (fromOperation) {
            showFailureSheet(tr("The server's certificate is not the one you trusted for this address. "
                                "The login was refused."));
            break;
        }
        [[fallthrough]];
    case KLOperationErrorHostNotFound:
        if (fromOperation) {
            showFailureSheet(tr("No server of that name could be found. Check the IP address or host name."));
            break;
        }
        [[fallthrough]];
    default:
        showFailureSheet(tr("Connection failed. Please try again."));
        break;
    }
}

void KLLoginWindowController::showFailureSheet(const QString &text)
{
    loginFailed_lb->setText(text);
    // The text's length varies from message to message, so the sheet is resized before each
    // opening.
    panelLoginFailed->adjustSize();
    panelLoginFailed->open();
}

void KLLoginWindowController::loginFailedOKBtnClicked()
{
    panelLoginFailed->accept();
}

void KLLoginWindowController::askToTrustCertificate(const QString &fingerprint)
{
    // The fingerprint is kept so that the trust button pins exactly what was shown, even if later
    // replies arrive meanwhile.
    questionedFingerprint_ = fingerprint;
    certificateServer_->setText(
        tr("The server at %1 shows a certificate that cannot be verified. Its SHA-256 fingerprint is:")
            .arg(attemptedHostPort_));
    certificateFingerprint_->setText(inTwoRows(fingerprint));
    certificateQuestion_->adjustSize();
    certificateQuestion_->open();
}

void KLLoginWindowController::trustCertificateClicked()
{
    // The fingerprint is stored before the retry, so the new login is checked against it.
    withSettings([this](QSettings &settings) {
        TrustedCertificates::trust(settings, attemptedHostPort_, questionedFingerprint_);
    });
    certificateQuestion_->accept();
    // No login is pending here, so the retry abandons nothing and uses the fields as they are now.
    loginServerClicked();
}

void KLLoginWindowController::askToReplaceCertificate(const QString &fingerprint)
{
    questionedFingerprint_ = fingerprint;
    changedCertificateServer_->setText(
        tr("The server at %1 shows a certificate other than the one you trusted for this address. This can mean "
           "an attack: someone between you and the recorder may be posing as it to read your password and video. "
           "It is harmless only when the recorder's certificate was renewed.")
            .arg(attemptedHostPort_));
    // The pinned fingerprint comes from TlsTrustStore for the same host and port key that
    // attemptedHostPort_ holds.
    pinnedFingerprint_->setText(inTwoRows(wp::TlsTrustStore::shared().pinnedFingerprint(attemptedHostPort_)));
    shownFingerprint_->setText(inTwoRows(fingerprint));
    changedCertificateQuestion_->adjustSize();
    changedCertificateQuestion_->open();
}

void KLLoginWindowController::replaceCertificateClicked()
{
    // The shown fingerprint goes to TrustedCertificates::trust for the attempted host and port,
    // exactly as for a first trust.
    withSettings([this](QSettings &settings) {
        TrustedCertificates::trust(settings, attemptedHostPort_, questionedFingerprint_);
    });
    changedCertificateQuestion_->accept();
    loginServerClicked();
}

void KLLoginWindowController::endSheets()
{
    // Only open sheets are accepted; closed ones are left alone.
    for (QDialog *sheet : {panelLoginFailed, certificateQuestion_, changedCertificateQuestion_}) {
        if (sheet->isVisible())
            sheet->accept();
    }
}

void KLLoginWindowController::notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &server)
{
    // Reported before that login was given up, and delivered after.
    if (server && server == abandonedServer_.lock())
        return;
    setLoginPending(false);
    pendingServer_.reset();
    // Settings are saved from the fields as they are now, before the window and its fields go.
    updateUserDefaults();
    // A sheet of an earlier refusal must not outlive the window.
    endSheets();
    // The bridge is removed before the factory runs, so no further reply reaches this closing
    // window.
    KLDataService::sharedInstance().removeListener(bridge_);

    // The main window shows before this one closes, so that the program never
    // runs without a visible window.
    QWidget *parentWindow = parentWidget();
    // The factory may be empty or return null; then no main window is shown, but the password is
    // still handled and this window still closes.
    QWidget *mainWindow = mainWindowFactory_ ? mainWindowFactory_(server, parentWindow) : nullptr;
    if (mainWindow) {
        // A main window with some other parent is moved under this window's parent and kept a
        // top-level window.
        if (mainWindow->parentWidget() != parentWindow)
            mainWindow->setParent(parentWindow, mainWindow->windowFlags() | Qt::Window);
        mainWindow->show();
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    rememberPassword(mainWindow);
    close();
}

// With a switch off its keys are cleared. With it on, a value whose check now fails leaves the key
// as it was. For example, an address field edited to "host:80" during the login keeps the earlier
// server_ip.
void KLLoginWindowController::updateUserDefaults()
{
    // The fields may have been edited while the login ran; what their check
    // refuses is not remembered (the key keeps what was accepted before), or
    // it would come back at every start and be refused again.
    const QString address = serverName_tf->text().trimmed();
    const QString port = port_tf->text();
    const QString userName = userName_tf->text();
    withSettings([&](QSettings &settings) {
        settings.setValue(QStringLiteral("remember_ip"), bRememberServer_);
        if (!bRememberServer_ || addressProblem(address).isNull())
            settings.setValue(QStringLiteral("server_ip"), bRememberServer_ ? address : QString());
        if (!bRememberServer_ || portProblem(port).isNull())
            settings.setValue(QStringLiteral("server_port"), bRememberServer_ ? port : QString());
        settings.setValue(QStringLiteral("remember_login"), bRememberAdmin_);
        if (!bRememberAdmin_ || userNameProblem(userName).isNull())
            settings.setValue(QStringLiteral("login_name"), bRememberAdmin_ ? userName : QString());
        // Kept for the file's shape, never with a password in it.
        settings.setValue(QStringLiteral("login_password"), QString());
        settings.setValue(QStringLiteral("ssl_login"), bUseSSL_);
    });
}

// With remembering off the stored password is deleted; with it on, the field's text is written. A
// refusal is reported against the main window, since this one closes right after.
void KLLoginWindowController::rememberPassword(QWidget *mainWindow)
{
    if (!keyring_)
        return;
    if (!bRememberAdmin_) {
        keyring_->deletePassword();
        return;
    }
    // The switch stays as the user set it: a keyring that refuses now may
    // store the password at the next login, and only the user knows whether
    // it should be asked again.
    keyring_->writePassword(password_tf->text(), [mainWindow = QPointer(mainWindow)](LoginKeyring::WriteResult result) {
        // Only Refused is reported here. An Unavailable keyring is reported through the login
        // window's own notice at the next start.
        if (result == LoginKeyring::WriteResult::Refused && mainWindow)
            tellPasswordNotRemembered(mainWindow);
    });
}

void KLLoginWindowController::tellPasswordNotRemembered(QWidget *mainWindow)
{
    // The box belongs to the main window and opens window-modal without blocking; it deletes
    // itself when closed.
    auto *box = new QMessageBox(QMessageBox::Information, tr("Password Not Remembered"),
                                tr("You are logged in, but the password was not remembered: the desktop keyring "
                                   "refused to store it, or its prompt was cancelled. To keep the keyring from "
                                   "asking at every login, untick \"Remember user name and password\" "
                                   "at the next login."),
                                QMessageBox::Ok, mainWindow);
    box->setObjectName(QStringLiteral("passwordNotRememberedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
