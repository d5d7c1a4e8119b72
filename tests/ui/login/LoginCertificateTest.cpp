// Logins over HTTPS to a server whose certificate does not verify: the
// question, the pin it leaves behind, and a certificate that differs from it.
#include "LoginTestSupport.h"

#include "NvrSim.h"

#include "service/http/TlsTrustStore.h"
#include "ui/login/TrustedCertificates.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"

#include <QRegularExpression>

namespace wp::test {
namespace {

using ReadResult = wp::ui::LoginKeyring::ReadResult;

class LoginCertificateTest : public LoginWindowTest {
protected:
    // hostPort is built from the simulator's HTTPS port before any test uses it, and the
    // first-launch settings are written before any window opens.
    void SetUp() override
    {
        LoginWindowTest::SetUp();
        hostPort = QStringLiteral("127.0.0.1:%1").arg(sim.httpsPort());
        writeFirstLaunchSettings();
    }
    // TlsTrustStore::shared() is shared by the whole process, so a pin left for this address has
    // to be removed or it would carry into later tests.
    void TearDown() override
    {
        LoginWindowTest::TearDown();
        TlsTrustStore::shared().unpin(hostPort);
    }

    QDialog *question() const { return control<QDialog>("panelUntrustedCertificate"); }
    QDialog *changedQuestion() const { return control<QDialog>("panelChangedCertificate"); }
    // The fingerprint as the question shows it, on one line again.
    QString shownFingerprint() const
    {
        // The label breaks the fingerprint over several lines, and putting colons back at the
        // breaks gives one line to compare with the simulator's fingerprint.
        return control<QLabel>("certificateFingerprint_lb")->text().replace(QLatin1Char('\n'), QLatin1Char(':'));
    }
    QString storedPin() const { return settings->value("trusted_certificates/" + hostPort).toString(); }

    NvrSim sim;
    QString hostPort;
};

TEST_F(LoginCertificateTest, UntrustedCertificateIsShownAndPinnedOnlyWhenTheUserTrustsIt)
{
    openWindow(std::make_shared<ScriptedKeyring>());
    fill(kLocalhost, QString::number(sim.httpsPort()), QStringLiteral("admin"), QStringLiteral("admin-pass"));
    click("ssl_chb");
    click("login_btn");
    ASSERT_TRUE(spinUntil([&] { return question()->isVisible(); }, kLoginLimit));
    // Because the question is window-modal, it blocks only the login window.
    EXPECT_EQ(question()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(failureSheet()->isVisible());
    EXPECT_EQ(shownFingerprint().toUpper(), sim.fingerprint().toUpper());
    EXPECT_TRUE(control<QLabel>("untrustedCertificate_lb")->text().contains(hostPort));
    // The login button stays enabled behind the question, so the user can try again after
    // cancelling.
    EXPECT_TRUE(button("login_btn")->isEnabled());

    // Cancel pins nothing and leaves the window as it was.
    click("cancelCertificateBtn");
    EXPECT_FALSE(question()->isVisible());
    // An empty QString means there is no pin in the store, and the next line checks there is none
    // in the settings.
    EXPECT_EQ(TlsTrustStore::shared().pinnedFingerprint(hostPort), QString());
    EXPECT_EQ(storedPin(), QString());
    EXPECT_TRUE(mainWindows.servers.empty());

    // Trusting it pins it for that address and port, keeps it for the next
    // start, and logs in again.
    click("login_btn");
    ASSERT_TRUE(spinUntil([&] { return question()->isVisible(); }, kLoginLimit));
    click("trustCertificateBtn");
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_EQ(mainWindows.servers.size(), 1u);
    EXPECT_TRUE(mainWindows.servers.front()->mSSL());
    EXPECT_EQ(storedPin().toUpper(), sim.fingerprint().toUpper());
    EXPECT_EQ(TlsTrustStore::shared().pinnedFingerprint(hostPort), sim.fingerprint().toUpper());
    // The password must not reach the settings file, even when a pin is written there.
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass"));
}

TEST_F(LoginCertificateTest, NextStartLogsInWithoutAskingAndADifferentCertificateIsQuestioned)
{
    settings->setValue("server_ip", kLocalhost);
    settings->setValue("server_port", QString::number(sim.httpsPort()));
    settings->setValue("login_name", "admin");
    settings->setValue("ssl_login", true);
    // Stores the simulator's own fingerprint as already trusted, so this start should not ask.
    settings->setValue("trusted_certificates/" + hostPort, sim.fingerprint());
    auto keyring = std::make_shared<ScriptedKeyring>();
    {
        // Start-up pins what the settings hold before the login window opens.
        Watchpost_V2AppDelegate startup(
            [&](QWidget *startupParent) {
                // The factory lambda keeps the window that the start-up code creates, through the
                // QPointer named window.
                window = new KLLoginWindowController(startupParent, mainWindows.factory(), keyring, settings.get());
                mainWindows.loginWindow = window.data();
                return window.data();
            },
            settings.get());
        startup.applicationDidFinishLaunching();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        keyring->answer(ReadResult::Found, QStringLiteral("admin-pass"));
        click("login_btn");
        // Waits for either outcome, so an unexpected question fails on the next assert instead of
        // running to the time limit.
        ASSERT_TRUE(spinUntil([&] { return mainWindows.window || (window && question()->isVisible()); }, kLoginLimit));
        ASSERT_TRUE(mainWindows.window);
        EXPECT_TRUE(spinUntil([&] { return window.isNull(); }));
    }
    // Logs out so that the second login in this test starts a new session.
    KLDataService::sharedInstance().logoutAndUnregister(nullptr);

    // The server now shows a certificate other than the trusted one.
    const QString other = QString(sim.fingerprint()).replace(QRegularExpression("[0-9A-Fa-f]"), "0");
    ASSERT_NE(other, sim.fingerprint());
    settings->setValue("trusted_certificates/" + hostPort, other);
    // load is called again because the store was filled at start-up from the earlier settings
    // value.
    TrustedCertificates::load(*settings);
    openWindow(keyring);
    keyring->answer(ReadResult::Found, QStringLiteral("admin-pass"));
    click("login_btn");
    // The login attempt must end on the changed-certificate question, not on a failure sheet.
    ASSERT_TRUE(waitForLoginEnd());
    EXPECT_TRUE(changedQuestion()->isVisible());
    EXPECT_FALSE(failureSheet()->isVisible());
    EXPECT_FALSE(question()->isVisible());
    // Cancel, the default, keeps the pin and logs nothing in.
    EXPECT_TRUE(button("cancelReplaceCertificateBtn")->isDefault());
    click("cancelReplaceCertificateBtn");
    EXPECT_FALSE(changedQuestion()->isVisible());
    EXPECT_EQ(storedPin(), other);
    EXPECT_EQ(TlsTrustStore::shared().pinnedFingerprint(hostPort), other);
    EXPECT_TRUE(window);
}

TEST_F(LoginCertificateTest, ARenewedCertificateIsShownBesideThePinnedOneAndReplacesItWhenTheUserSaysSo)
{
    // The server restarts on the same port with a certificate of its own.
    auto before = std::make_unique<NvrSim>();
    const int port = before->httpsPort();
    const QString renewedAt = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString oldFingerprint = before->fingerprint().toUpper();
    // Pins the old fingerprint for this address before the server changes, so the renewed
    // certificate meets an existing pin.
    TrustedCertificates::trust(*settings, renewedAt, oldFingerprint);
    before.reset();
    NvrSim after(NvrSim::defaultScenario(), {"--https-port", std::to_string(port)});
    ASSERT_EQ(after.httpsPort(), port);
    const QString newFingerprint = after.fingerprint().toUpper();
    ASSERT_NE(newFingerprint, oldFingerprint);

    openWindow(std::make_shared<ScriptedKeyring>());
    fill(kLocalhost, QString::number(port), QStringLiteral("admin"), QStringLiteral("admin-pass"));
    click("ssl_chb");
    click("login_btn");
    ASSERT_TRUE(spinUntil([&] { return changedQuestion()->isVisible(); }, kLoginLimit));
    const auto shown = [&](const char *name) {
        return control<QLabel>(name)->text().replace(QLatin1Char('\n'), QLatin1Char(':')).toUpper();
    };
    EXPECT_EQ(shown("pinnedFingerprint_lb"), oldFingerprint);
    EXPECT_EQ(shown("shownFingerprint_lb"), newFingerprint);
    const QString warning = control<QLabel>("changedCertificate_lb")->text();
    EXPECT_TRUE(warning.contains(renewedAt)) << warning.toStdString();
    EXPECT_TRUE(warning.contains("attack")) << warning.toStdString();
    EXPECT_EQ(TlsTrustStore::shared().pinnedFingerprint(renewedAt), oldFingerprint) << "nothing replaced by asking";

    // Replacing stores the new fingerprint both in settings and in the store, and the login then
    // goes on.
    click("replaceCertificateBtn");
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(settings->value("trusted_certificates/" + renewedAt).toString().toUpper(), newFingerprint);
    EXPECT_EQ(TlsTrustStore::shared().pinnedFingerprint(renewedAt), newFingerprint);
    // renewedAt is not the fixture's hostPort, so TearDown would not remove this pin.
    TlsTrustStore::shared().unpin(renewedAt);
}

} // namespace
} // namespace wp::test
