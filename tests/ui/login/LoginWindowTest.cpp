// The login window on its own: settings in, switches, sheets, keyring answers
// and what a success saves; the simulator-backed logins are in LoginWindowSimTest.
#include "LoginTestSupport.h"

#include <QMessageBox>
#include <QVariantMap>

#include <string_view>

namespace wp::test {
namespace {

using ReadResult = wp::ui::LoginKeyring::ReadResult;
using WriteResult = wp::ui::LoginKeyring::WriteResult;

TEST_F(LoginWindowTest, FillsTheRememberedFieldsButNeverThePasswordFromTheSettings)
{
    const struct {
        const char *name;
        QVariantMap stored;
        QString address, port, user;
        bool rememberServer, rememberAdmin, ssl;
    } cases[] = {
        {"both remembered",
         {{"remember_ip", true}, {"server_ip", "10.0.0.5"}, {"server_port", "8080x"}, {"remember_login", true},
          {"login_name", "admin"}, {"login_password", "plain-secret"}, {"ssl_login", false}},
         "10.0.0.5", "8080x", "admin", true, true, false},
        {"nothing remembered",
         {{"remember_ip", false}, {"server_ip", "10.0.0.5"}, {"server_port", "80"}, {"remember_login", false},
          {"login_name", "admin"}, {"login_password", "plain-secret"}, {"ssl_login", true}},
         "", "", "", false, false, true},
        // The port is not adjusted to the SSL switch when the window loads.
        {"ssl with port 80",
         {{"remember_ip", true}, {"server_ip", "nvr"}, {"server_port", "80"}, {"remember_login", true},
          {"ssl_login", true}},
         "nvr", "80", "", true, true, true},
        {"switches on, texts missing", {{"remember_ip", true}, {"remember_login", true}}, "", "", "", true, true,
         false},
        {"no settings at all", {}, "", "", "", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings->clear();
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            settings->setValue(it.key(), it.value());
        auto keyring = std::make_shared<ScriptedKeyring>();
        openWindow(keyring);
        keyring->answer(ReadResult::NotFound);
        EXPECT_EQ(field("serverName_tf")->text(), c.address);
        EXPECT_EQ(field("port_tf")->text(), c.port);
        EXPECT_EQ(field("userName_tf")->text(), c.user);
        EXPECT_EQ(field("password_tf")->text(), QString());
        EXPECT_EQ(button("rememberServer_sqb")->isChecked(), c.rememberServer);
        EXPECT_EQ(button("rememberAdmin_sqb")->isChecked(), c.rememberAdmin);
        EXPECT_EQ(button("ssl_sqb")->isChecked(), c.ssl);
        EXPECT_EQ(window->bUseSSL(), c.ssl);
        EXPECT_EQ(failureText(), "Invalid user name or password. Please try again.");
        EXPECT_EQ(button("loginFailedOKBtn")->text(), "OK");
        delete window;
    }
}

TEST_F(LoginWindowTest, SwitchesFlipFromPictureOrCaptionAndSaveNothingBeforeALogin)
{
    writeFirstLaunchSettings();
    const QByteArray before = settingsFileBytes();
    openWindow(std::make_shared<ScriptedKeyring>());
    field("port_tf")->setText(QStringLiteral("8080"));

    click("ssl_sqb");
    EXPECT_TRUE(window->bUseSSL());
    EXPECT_TRUE(button("ssl_sqb")->isChecked());
    EXPECT_EQ(field("port_tf")->text(), "443");
    click("ssl_chb");
    EXPECT_FALSE(window->bUseSSL());
    EXPECT_FALSE(button("ssl_sqb")->isChecked());
    EXPECT_EQ(field("port_tf")->text(), "80");

    click("rememberServer_chb");
    EXPECT_FALSE(window->bRememberServer());
    EXPECT_FALSE(button("rememberServer_sqb")->isChecked());
    click("rememberAdmin_sqb");
    click("rememberAdmin_sqb");
    click("rememberAdmin_chb");
    EXPECT_FALSE(window->bRememberAdmin());
    EXPECT_FALSE(button("rememberAdmin_sqb")->isChecked());

    // A settings change reaches the file with an event of its own.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(settingsFileBytes(), before);
}

TEST_F(LoginWindowTest, FailureSheetTextFollowsTheCodeAlone)
{
    const struct {
        QString domain;
        int code;
        const char *text;
    } cases[] = {
        {NSOperationRequestErrorDomain, 3, "Invalid user name or password. Please try again."},
        {NSOperationRequestErrorDomain, 7, "Server error. Please try again."},
        {NSOperationRequestErrorDomain, 6, "Connection failed. Please try again."},
        {NSOperationRequestErrorDomain, 4, "Connection failed. Please try again."},
        {QString(), 5, "Connection failed. Please try again."},
        {QStringLiteral("elsewhere"), 3, "Invalid user name or password. Please try again."},
        {QStringLiteral("elsewhere"), 1234, "Connection failed. Please try again."},
    };
    openWindow(std::make_shared<ScriptedKeyring>());
    fill(QStringLiteral("10.1.2.3"), QStringLiteral("81"), QStringLiteral("admin"), QStringLiteral("pw"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        window->notifyLoginFail(KLError{c.domain, c.code, QString()});
        ASSERT_TRUE(failureSheet()->isVisible());
        EXPECT_EQ(failureSheet()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(failureSheet()->parentWidget(), window.data());
        EXPECT_EQ(failureText(), c.text);
        click("loginFailedOKBtn");
        EXPECT_FALSE(failureSheet()->isVisible());
        // The window stays for another try, with what the user typed.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(field("serverName_tf")->text(), "10.1.2.3");
        EXPECT_EQ(field("password_tf")->text(), "pw");
    }
    EXPECT_TRUE(mainWindows.servers.empty());
}

TEST_F(LoginWindowTest, RememberedPasswordArrivesFromTheKeyringUnlessTheUserTypedFirst)
{
    writeFirstLaunchSettings();
    auto keyring = std::make_shared<ScriptedKeyring>();
    openWindow(keyring);
    ASSERT_EQ(keyring->pendingReads.size(), 1u);
    keyring->answer(ReadResult::Found, QStringLiteral("kept"));
    EXPECT_EQ(field("password_tf")->text(), "kept");
    delete window;

    openWindow(keyring);
    QTest::keyClicks(field("password_tf"), QStringLiteral("typed"));
    keyring->answer(ReadResult::Found, QStringLiteral("kept"));
    EXPECT_EQ(field("password_tf")->text(), "typed");
    delete window;

    settings->setValue("remember_login", false);
    openWindow(keyring);
    keyring->answer(ReadResult::Found, QStringLiteral("kept"));
    EXPECT_EQ(field("password_tf")->text(), QString());
    delete window;

    // An answer that arrives after its window is gone reaches nothing.
    settings->setValue("remember_login", true);
    openWindow(keyring);
    delete window;
    keyring->answer(ReadResult::Found, QStringLiteral("kept"));
}

TEST_F(LoginWindowTest, MissingKeyringIsToldOnceAndOnlyWhenTheLoginIsRemembered)
{
    settings->setValue("remember_login", false);
    auto keyring = std::make_shared<ScriptedKeyring>();
    openWindow(keyring);
    keyring->answer(ReadResult::Unavailable);
    EXPECT_FALSE(control<QLabel>("keyringNotice")->isVisible());
    click("rememberAdmin_sqb");
    EXPECT_TRUE(control<QLabel>("keyringNotice")->isVisible());
    delete window;

    // The next login window (after a logout) does not say it again.
    settings->setValue("remember_login", true);
    openWindow(keyring);
    keyring->answer(ReadResult::Unavailable);
    EXPECT_FALSE(control<QLabel>("keyringNotice")->isVisible());
    // The user name is still remembered; only the password is not.
    EXPECT_TRUE(button("rememberAdmin_sqb")->isChecked());
}

TEST_F(LoginWindowTest, SuccessSavesTheRememberedFieldsAndThePasswordOnlyInTheKeyring)
{
    const struct {
        bool rememberServer, rememberAdmin, ssl;
    } cases[] = {{true, true, false}, {false, true, true}, {true, false, false}, {false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rememberServer << c.rememberAdmin << c.ssl);
        writeFirstLaunchSettings();
        // What an older program may have left there is erased in any case.
        settings->setValue("login_password", "old-secret");
        auto keyring = std::make_shared<ScriptedKeyring>();
        openWindow(keyring);
        fill(QStringLiteral("nvr.example"), QStringLiteral(" 8443 "), QStringLiteral("viewer"),
             QStringLiteral("s3cret-pass"));
        if (!c.rememberServer)
            click("rememberServer_sqb");
        if (!c.rememberAdmin)
            click("rememberAdmin_sqb");
        if (c.ssl)
            click("ssl_sqb");
        auto server = std::make_shared<KLNVRServer>(QStringLiteral("nvr.example"), 8443, c.ssl);
        window->notifyLoginSuccess(server);

        EXPECT_EQ(settings->value("remember_ip").toBool(), c.rememberServer);
        EXPECT_EQ(settings->value("server_ip").toString(), c.rememberServer ? "nvr.example" : "");
        EXPECT_EQ(settings->value("server_port").toString(), c.rememberServer ? " 8443 " : "");
        EXPECT_EQ(settings->value("remember_login").toBool(), c.rememberAdmin);
        EXPECT_EQ(settings->value("login_name").toString(), c.rememberAdmin ? "viewer" : "");
        EXPECT_TRUE(settings->contains("login_password"));
        EXPECT_EQ(settings->value("login_password").toString(), QString());
        EXPECT_EQ(settings->value("ssl_login").toBool(), c.ssl);
        EXPECT_FALSE(settingsFileBytes().contains("s3cret-pass"));
        EXPECT_FALSE(settingsFileBytes().contains("old-secret"));
        EXPECT_EQ(keyring->written, c.rememberAdmin ? QStringList{"s3cret-pass"} : QStringList{});
        EXPECT_EQ(keyring->deletes, c.rememberAdmin ? 0 : 1);

        // The main window is made for that server, as a window of the parent
        // window, while the login window is still up; then the login window goes.
        ASSERT_EQ(mainWindows.servers.size(), 1u);
        EXPECT_EQ(mainWindows.servers.front(), server);
        EXPECT_TRUE(mainWindows.loginWindowWasVisible);
        ASSERT_TRUE(mainWindows.window);
        EXPECT_TRUE(mainWindows.window->isVisible());
        EXPECT_EQ(mainWindows.window->parentWidget(), parentWindow.get());
        EXPECT_TRUE(spinUntil([&] { return window.isNull(); }));
        delete mainWindows.window;
        mainWindows.servers.clear();
    }
}

// The settings as the file holds them now, read afresh.
QVariant storedValue(const QString &path, const char *key)
{
    return QSettings(path, QSettings::IniFormat).value(QString::fromLatin1(key));
}

// The fields may be edited while a login runs, so the fields at its success
// can hold what a login would refuse; that is not remembered, or it would
// come back at every start. Each key keeps what was accepted before.
TEST_F(LoginWindowTest, AFieldALoginWouldRefuseIsNeverRemembered)
{
    const QString nul = QString::fromUtf16(u"10.0.0.9\0x", 10);
    const struct {
        const char *name;
        QString address, port, user;
        QString storedAddress, storedPort, storedUser;
    } cases[] = {
        {"all accepted", "10.0.0.9", "8443", "viewer", "10.0.0.9", "8443", "viewer"},
        {"NUL in the address", nul, "8443", "viewer", "10.0.0.5", "8443", "viewer"},
        {"address with a port", "10.0.0.9:80", "8443", "viewer", "10.0.0.5", "8443", "viewer"},
        {"zero-width space in the port", "10.0.0.9", "8443\u200b", "viewer", "10.0.0.9", "8080", "viewer"},
        {"port out of range", "10.0.0.9", "70000", "viewer", "10.0.0.9", "8080", "viewer"},
        {"tab in the user name", "10.0.0.9", "8443", "vie\twer", "10.0.0.9", "8443", "admin"},
        {"all refused", "10.0.0.9\x7f", "84\n43", "viewer\x01", "10.0.0.5", "8080", "admin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFirstLaunchSettings();
        settings->setValue("server_ip", "10.0.0.5");
        settings->setValue("server_port", "8080");
        settings->setValue("login_name", "admin");
        auto keyring = std::make_shared<ScriptedKeyring>();
        openWindow(keyring);
        fill(c.address, c.port, c.user, QStringLiteral("pw"));
        window->notifyLoginSuccess(std::make_shared<KLNVRServer>(QStringLiteral("10.0.0.9"), 8443, false));
        settings->sync();
        EXPECT_EQ(storedValue(settingsPath(), "server_ip").toString(), c.storedAddress);
        EXPECT_EQ(storedValue(settingsPath(), "server_port").toString(), c.storedPort);
        EXPECT_EQ(storedValue(settingsPath(), "login_name").toString(), c.storedUser);
        EXPECT_TRUE(spinUntil([&] { return window.isNull(); }));
        delete mainWindows.window;
    }
}

// A remembered text with an invisible character (from an older program, or
// edited by hand) would look right in its field and be refused at every
// login. It is left out, dropped from the settings, and the window says why
// the field is empty, naming the character and its place; the other fields
// are filled as remembered.
TEST_F(LoginWindowTest, ARememberedFieldWithAnInvisibleCharacterIsDroppedAndTheWindowSaysSo)
{
    const auto notice = [](const char *field, const char *name, int position) {
        return QStringLiteral("The remembered %1 held an invisible character, %2, at position %3, so it was left "
                              "empty. Type it again.")
            .arg(QLatin1String(field), QLatin1String(name), QString::number(position));
    };
    const struct {
        const char *name;
        const char *key;
        QString stored;
        QString notice; // empty: nothing dropped
    } cases[] = {
        {"start of heading in the address", "server_ip", QStringLiteral("127.0.0.1\x01"),
         notice("IP address", "a control character (U+0001)", 10)},
        {"NUL in the address", "server_ip", QString::fromUtf16(u"127.0.0.1\0nvr.invalid", 22),
         notice("IP address", "a control character (U+0000)", 10)},
        {"zero-width space in the address", "server_ip", QStringLiteral("127.0.0.1\u200b"),
         notice("IP address", "a zero-width space (U+200B)", 10)},
        {"zero-width space after a blank before the address", "server_ip", QStringLiteral(" \u200b127.0.0.1"),
         notice("IP address", "a zero-width space (U+200B)", 2)},
        {"DEL in the port", "server_port", QStringLiteral("80\x7f"), notice("port", "a control character (U+007F)", 3)},
        {"tab in the user name", "login_name", QStringLiteral("ad\tmin"), notice("user name", "a tab (U+0009)", 3)},
        {"line feed after the user name", "login_name", QStringLiteral("admin\n"),
         notice("user name", "a line break (U+000A)", 6)},
        // Blanks around the address and the port are trimmed by a login.
        {"line feed after the address", "server_ip", QStringLiteral("127.0.0.1\n"), QString()},
        // Seen and mended by the user: the login names what is wrong.
        {"visible fault in the port", "server_port", QStringLiteral("8080x"), QString()},
    };
    const QVariantMap remembered{{"server_ip", "10.0.0.5"}, {"server_port", "8080"}, {"login_name", "viewer"}};
    const std::pair<const char *, const char *> fields[] = {
        {"server_ip", "serverName_tf"}, {"server_port", "port_tf"}, {"login_name", "userName_tf"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFirstLaunchSettings();
        for (auto it = remembered.begin(); it != remembered.end(); ++it)
            settings->setValue(it.key(), it.value());
        settings->setValue(c.key, c.stored);
        settings->sync();
        openWindow(std::make_shared<ScriptedKeyring>());
        const bool dropped = !c.notice.isEmpty();
        for (const auto &[key, name] : fields) {
            const QString expected = key != std::string_view(c.key) ? remembered.value(key).toString()
                                     : dropped                       ? QString()
                                                                     : c.stored;
            EXPECT_EQ(field(name)->text(), expected) << name;
        }
        EXPECT_EQ(control<QLabel>("droppedNotice")->isVisible(), dropped);
        if (dropped) {
            EXPECT_EQ(control<QLabel>("droppedNotice")->text(), c.notice);
        }
        settings->sync();
        EXPECT_EQ(storedValue(settingsPath(), c.key).toString(), dropped ? QString() : c.stored);
        delete window;
    }
}

// A keyring that refuses answers after the login window is gone: the main
// window tells it, and the next login window says why its password is
// empty. The switch stays as the user set it; whether the keyring should be
// asked again is the user's to decide.
TEST_F(LoginWindowTest, AKeyringThatRefusesIsToldOverTheMainWindowAndTheSwitchStays)
{
    const struct {
        const char *name;
        WriteResult result;
        bool told;
    } cases[] = {
        {"stored", WriteResult::Stored, false},
        {"refused", WriteResult::Refused, true},
        // Told once already by the login window that found it missing.
        {"no keyring", WriteResult::Unavailable, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFirstLaunchSettings();
        auto keyring = std::make_shared<ScriptedKeyring>();
        openWindow(keyring);
        keyring->answer(ReadResult::NotFound);
        fill(QStringLiteral("10.0.0.9"), QStringLiteral("80"), QStringLiteral("viewer"), QStringLiteral("pw"));
        window->notifyLoginSuccess(std::make_shared<KLNVRServer>(QStringLiteral("10.0.0.9"), 80, false));
        ASSERT_TRUE(spinUntil([&] { return window.isNull(); }));
        ASSERT_EQ(keyring->written, QStringList{"pw"});
        keyring->answerWrites(c.result);
        auto *box = mainWindows.window->findChild<QMessageBox *>(QStringLiteral("passwordNotRememberedBox"));
        ASSERT_EQ(box != nullptr, c.told);
        if (box) {
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->windowModality(), Qt::WindowModal);
            EXPECT_EQ(box->text(), "You are logged in, but the password was not remembered: the desktop keyring "
                                   "refused to store it, or its prompt was cancelled. To keep the keyring from "
                                   "asking at every login, untick \"Remember user name and password\" at the "
                                   "next login.");
        }
        EXPECT_TRUE(settings->value("remember_login").toBool());
        delete mainWindows.window;

        // The next login window, as after a logout.
        openWindow(keyring);
        keyring->answer(ReadResult::NotFound);
        EXPECT_TRUE(button("rememberAdmin_sqb")->isChecked());
        EXPECT_EQ(field("userName_tf")->text(), "viewer");
        EXPECT_EQ(control<QLabel>("keyringNotice")->isVisible(), c.told);
        if (c.told) {
            EXPECT_EQ(control<QLabel>("keyringNotice")->text(),
                      "At the last login the desktop keyring refused to store the password, or its prompt was "
                      "cancelled, so the password was not remembered.");
        }
        delete window;
    }
}

TEST_F(LoginWindowTest, AKeyringAnswerAfterTheMainWindowIsGoneIsToldOnlyAtTheNextLogin)
{
    writeFirstLaunchSettings();
    auto keyring = std::make_shared<ScriptedKeyring>();
    openWindow(keyring);
    fill(QStringLiteral("10.0.0.9"), QStringLiteral("80"), QStringLiteral("viewer"), QStringLiteral("pw"));
    window->notifyLoginSuccess(std::make_shared<KLNVRServer>(QStringLiteral("10.0.0.9"), 80, false));
    ASSERT_TRUE(spinUntil([&] { return window.isNull(); }));
    // Logged out (or closed) while the keyring's prompt was still up.
    delete mainWindows.window;
    keyring->answerWrites(WriteResult::Refused);
    openWindow(keyring);
    EXPECT_TRUE(control<QLabel>("keyringNotice")->isVisible());

    // A later login the keyring stores ends the notice.
    fill(QStringLiteral("10.0.0.9"), QStringLiteral("80"), QStringLiteral("viewer"), QStringLiteral("pw"));
    window->notifyLoginSuccess(std::make_shared<KLNVRServer>(QStringLiteral("10.0.0.9"), 80, false));
    ASSERT_TRUE(spinUntil([&] { return window.isNull(); }));
    keyring->answerWrites(WriteResult::Stored);
    delete mainWindows.window;
    openWindow(keyring);
    EXPECT_FALSE(control<QLabel>("keyringNotice")->isVisible());
}

} // namespace
} // namespace wp::test
