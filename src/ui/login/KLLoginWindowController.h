#pragma once

#include "service/core/KLError.h"
#include "ui/login/LoginKeyring.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class KLNVRServer;
class QDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace wp::ui {
class BusyIndicator;
class ServiceBridge;
} // namespace wp::ui

// The window through which the user logs in to one recording server: address,
// port, user name, password, an SSL switch and two switches that remember the
// address and the login. Login hands a new server record to the data service;
// a failure shows a sheet and leaves the window open for another try, a
// server certificate that does not verify is shown for the user to trust, and
// a success saves the remembered fields, opens the main window and closes
// this one.
//
// The remembered password lives only in the desktop keyring; the settings
// key "login_password" is kept but always written empty. A field the login
// would refuse is never remembered, and a remembered one with an invisible
// character is dropped when the window loads.
//
// Threads: main thread only; the service's login results reach it on the
// main thread through its own bridge. The window belongs to the program's
// parent window and deletes itself when it closes.
class KLLoginWindowController : public QWidget {
    Q_OBJECT
public:
    // Makes the window shown after a successful login, as a child window of
    // `parentWindow`; the login window shows it.
    using MainWindowFactory =
        std::function<QWidget *(const std::shared_ptr<KLNVRServer> &server, QWidget *parentWindow)>;

    // `settings` holds the user defaults (the application's own when null;
    // not owned, and must outlive the window).
    KLLoginWindowController(QWidget *parentWindow, MainWindowFactory mainWindowFactory,
                            std::shared_ptr<wp::ui::LoginKeyring> keyring, QSettings *settings = nullptr);
    ~KLLoginWindowController() override;

    bool bRememberServer() const { return bRememberServer_; }
    bool bRememberAdmin() const { return bRememberAdmin_; }
    bool bUseSSL() const { return bUseSSL_; }
    // A login was handed to the service and has not ended yet. Login may be
    // pressed again meanwhile: the pending login is then given up.
    bool isLoginPending() const { return loginPending_; }

    // The controls' actions.
    void rememberServerChecked();
    void rememberAdminChecked();
    void enableSSLChecked();
    void loginServerClicked();
    void loginFailedOKBtnClicked();

    // The service's login results.
    void notifyLoginFail(const KLError &error);
    void notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &server);

    // Writes the seven login keys from the fields; a field its check refuses
    // leaves its key as it was.
    void updateUserDefaults();

protected:
    // Return and Enter press the default button, Login, as in a dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildWindow();
    QDialog *buildFailureSheet();
    QDialog *buildCertificateQuestion();
    QDialog *buildChangedCertificateQuestion();
    void windowDidLoad();
    void readRememberedPassword();
    void keyringAnswered(wp::ui::LoginKeyring::ReadResult result, const QString &password);
    void tellKeyringNotice();
    // Writes (or, not remembered, deletes) the keyring entry; a refusal is
    // told over `mainWindow`, since the login window is gone by then.
    void rememberPassword(QWidget *mainWindow);
    static void tellPasswordNotRemembered(QWidget *mainWindow);
    void showSwitch(QPushButton *picture, bool on);
    void setLoginPending(bool pending);
    // Gives up the login that is pending, if any.
    void abandonPendingLogin();
    // The sheet's text when a field cannot make a login; null when it can.
    QString addressProblem(const QString &address) const;
    QString portProblem(const QString &portText) const;
    QString userNameProblem(const QString &userName) const;
    void showFailureSheet(const QString &text);
    void askToTrustCertificate(const QString &fingerprint);
    void trustCertificateClicked();
    void askToReplaceCertificate(const QString &fingerprint);
    void replaceCertificateClicked();
    // Ends whichever sheet is up.
    void endSheets();
    template <typename Work>
    void withSettings(Work &&work);

    QLabel *serverName_lb = nullptr;
    QLabel *userName_lb = nullptr;
    QLabel *password_lb = nullptr;
    QLineEdit *serverName_tf = nullptr;
    QLineEdit *port_tf = nullptr;
    QLineEdit *userName_tf = nullptr;
    QLineEdit *password_tf = nullptr;
    QPushButton *rememberServer_sqb = nullptr;
    QPushButton *rememberServer_chb = nullptr;
    QPushButton *rememberAdmin_sqb = nullptr;
    QPushButton *rememberAdmin_chb = nullptr;
    QPushButton *ssl_sqb = nullptr;
    QPushButton *ssl_chb = nullptr;
    QPushButton *login_btn = nullptr;
    wp::ui::BusyIndicator *loginIndicator = nullptr;
    QDialog *panelLoginFailed = nullptr;
    QLabel *loginFailed_lb = nullptr;
    QPushButton *loginFailedOKBtn = nullptr;

    bool bRememberServer_ = false;
    bool bRememberAdmin_ = false;
    bool bUseSSL_ = false;

    // Our own additions.
    QLabel *keyringNotice_ = nullptr;
    QLabel *droppedNotice_ = nullptr;
    QDialog *certificateQuestion_ = nullptr;
    QLabel *certificateServer_ = nullptr;
    QLabel *certificateFingerprint_ = nullptr;
    QDialog *changedCertificateQuestion_ = nullptr;
    QLabel *changedCertificateServer_ = nullptr;
    QLabel *pinnedFingerprint_ = nullptr;
    QLabel *shownFingerprint_ = nullptr;
    MainWindowFactory mainWindowFactory_;
    std::shared_ptr<wp::ui::LoginKeyring> keyring_;
    QSettings *settings_;
    std::shared_ptr<wp::ui::ServiceBridge> bridge_;
    bool loginPending_ = false;
    // The server of the pending login, and the last one given up.
    std::weak_ptr<KLNVRServer> pendingServer_;
    std::weak_ptr<KLNVRServer> abandonedServer_;
    bool keyringMissing_ = false;
    bool passwordTyped_ = false;
    // Where the last login went, as the HTTP layer keys its certificate pins,
    // and the certificate the user is asked to trust there.
    QString attemptedHostPort_;
    QString questionedFingerprint_;
};
