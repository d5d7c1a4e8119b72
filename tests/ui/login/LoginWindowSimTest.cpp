// Logins from the window against the simulator, through the real data service.
#include "LoginTestSupport.h"

#include "NvrSim.h"

#include "ui/login/LoginPort.h"

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wp::test {
namespace {

// A loopback port that takes connections and never says a word.
class SilentPort {
public:
    // Binds a TCP socket to loopback with port 0 left in the zeroed address, so the kernel picks a
    // free port, which getsockname then reads back.
    SilentPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname takes the length by pointer and may write it back, so it has to be a
        // variable.
        socklen_t size = sizeof address;
        // The kernel completes the connections of the backlog; nobody accepts them.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            ADD_FAILURE() << "no silent port";
        port_ = ntohs(address.sin_port);
    }
    // The socket lives as long as the object, so the port keeps taking connections without
    // answering for the whole test.
    ~SilentPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is deleted because two copies would close the same descriptor twice.
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// The simulator named gone is destroyed on return, so its port is used as one with no server
// behind it.
int deadPort()
{
    NvrSim gone;
    return gone.httpPort();
}

// The parameter command's path; both injected faults and counted login queries are matched on it.
const std::string kGetParam = "/cgi-bin/getparam.cgi";

// The parameter queries that decided a login (a channel-connection pass reads
// the channel names with the same command later).
int loginQueries(const NvrSim &sim)
{
    int count = 0;
    // A record counts when it hit the getparam path, was not answered 401, and its query starts
    // with server_name= (rfind at 0 is a starts-with test).
    for (const auto &record : sim.requests())
        count += record.at("path") == kGetParam && record.at("status") != 401 &&
                         record.at("query").get<std::string>().rfind("server_name=", 0) == 0
                     ? 1
                     : 0;
    return count;
}

// A wrong password fails and leaves the window usable; then the right one opens the main window,
// registers the server with the data service, and sends the password only to the keyring.
TEST_F(LoginWindowTest, LoginOpensTheMainWindowAndKeepsThePasswordOutOfTheSettings)
{
    NvrSim sim;
    writeFirstLaunchSettings();
    auto keyring = std::make_shared<ScriptedKeyring>();
    openWindow(keyring);

    // A refusal first: the window stays for another try.
    fill(kLocalhost, QString::number(sim.httpPort()), QStringLiteral("admin"), QStringLiteral("wrong"));
    // The login runs asynchronously: right after the click it is pending, and Login stays enabled
    // so that a second press can replace it.
    click("login_btn");
    EXPECT_TRUE(window->isLoginPending());
    EXPECT_TRUE(button("login_btn")->isEnabled()) << "Login can be pressed again";
    EXPECT_TRUE(control<QWidget>("loginIndicator")->isVisible());
    // The simulator refuses the wrong password, so the login must end with the sheet showing the
    // invalid-credentials text and the indicator hidden.
    ASSERT_TRUE(waitForLoginEnd());
    EXPECT_TRUE(failureSheet()->isVisible());
    EXPECT_EQ(failureText(), "Invalid user name or password. Please try again.");
    EXPECT_TRUE(button("login_btn")->isEnabled());
    EXPECT_FALSE(control<QWidget>("loginIndicator")->isVisible());
    click("loginFailedOKBtn");

    // Only the password changes; the address, port and user name filled in above are reused.
    field("password_tf")->setText(QStringLiteral("admin-pass"));
    click("login_btn");
    ASSERT_TRUE(waitForMainWindow());
    // Exactly one server: the refused attempt must not leave a second one behind.
    ASSERT_EQ(mainWindows.servers.size(), 1u);
    const auto server = mainWindows.servers.front();
    EXPECT_EQ(server->mIPAdderss(), kLocalhost);
    EXPECT_EQ(server->mPort(), sim.httpPort());
    EXPECT_EQ(server->mUserName(), "admin");
    // The data service returns the very server the main window got, so the login registered it
    // under this address and port.
    EXPECT_EQ(KLDataService::sharedInstance().getNVRWithIP(kLocalhost, sim.httpPort()), server);
    EXPECT_TRUE(mainWindows.loginWindowWasVisible);
    EXPECT_TRUE(mainWindows.window->isVisible());

    EXPECT_EQ(settings->value("server_ip").toString(), kLocalhost);
    EXPECT_EQ(settings->value("server_port").toString(), QString::number(sim.httpPort()));
    EXPECT_EQ(settings->value("login_name").toString(), "admin");
    // login_password stays empty and the raw settings file holds no trace of the password, which
    // reached the keyring exactly once.
    EXPECT_EQ(settings->value("login_password").toString(), QString());
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass"));
    EXPECT_EQ(keyring->written, QStringList{"admin-pass"});
}

// Each failure kind maps to its own sheet text; the port lambda sets up the failure, either a port
// with no server or a fault injected into the simulator's getparam reply.
TEST_F(LoginWindowTest, RefusedLoginsShowTheSheetOfTheirCode)
{
    const struct {
        const char *name;
        std::function<QString(NvrSim &)> port;
        const char *text;
    } cases[] = {
        {"server down", [](NvrSim &) { return QString::number(deadPort()); },
         "Connection failed. Please try again."},
        {"empty reply",
         [](NvrSim &sim) {
             // An empty body to getparam counts as a server error, not as a failed connection.
             sim.addFault({{"path", kGetParam}, {"body", "empty"}});
             return QString::number(sim.httpPort());
         },
         "Server error. Please try again."},
        {"reply that is not the server's", [](NvrSim &sim) {
             // A body that cannot be read as the server's gets the connection message instead.
             sim.addFault({{"path", kGetParam}, {"body", "garbage"}});
             return QString::number(sim.httpPort());
         },
         "Connection failed. Please try again."},
    };
    // One window serves every row: after each failure the sheet is dismissed and the fields are
    // filled again.
    openWindow(std::make_shared<ScriptedKeyring>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh simulator for each row, so a fault added in one row cannot reach the next.
        NvrSim sim;
        const QString port = c.port(sim);
        fill(kLocalhost, port, QStringLiteral("admin"), QStringLiteral("admin-pass"));
        click("login_btn");
        ASSERT_TRUE(waitForLoginEnd());
        // The login window must survive a failed login.
        ASSERT_TRUE(window);
        EXPECT_TRUE(failureSheet()->isVisible());
        EXPECT_EQ(failureText(), c.text);
        // A failed login leaves no server registered; leadingInteger turns the port text back into
        // the number to look it up by.
        EXPECT_EQ(KLDataService::sharedInstance().getNVRWithIP(kLocalhost, LoginPort::leadingInteger(port)),
                  nullptr);
        click("loginFailedOKBtn");
    }
    EXPECT_TRUE(mainWindows.servers.empty());
}

// Bad port or address text is caught before anything is sent: no login is pending, the sheet
// shows, the simulator sees no request and the data service has no operation queued.
TEST_F(LoginWindowTest, FieldsThatCannotMakeALoginAreRefusedBeforeTryingAndSaySo)
{
    NvrSim sim;
    const QString port = QString::number(sim.httpPort());
    // Ports outside 1 to 65535, signed, empty or followed by letters all get this one message,
    // matching portNumber's rule.
    const char *const badPort = "The port must be a number from 1 to 65535.";
    // An address carrying a port, a path or a scheme is refused with a message that sends the port
    // to its own field.
    const char *const badAddress = "The IP address field takes the server's IP address or host name alone, "
                                   "without a port or path. The port goes in its own field.";
    const struct {
        QString address, port;
        const char *text;
    } cases[] = {
        {kLocalhost, "0", badPort},
        {kLocalhost, "70000", badPort},
        {kLocalhost, "99999999999", badPort},
        {kLocalhost, "-21410", badPort},
        {kLocalhost, "", badPort},
        {kLocalhost, "80x", badPort},
        {"127.0.0.1:99999", port, badAddress},
        {"127.0.0.1/cgi-bin", port, badAddress},
        {"http://127.0.0.1", port, badAddress},
        {"", port, "Enter the server's IP address or host name."},
    };
    openWindow(std::make_shared<ScriptedKeyring>());
    for (const auto &c : cases) {
        // The trace shows the address and port of the failing row.
        SCOPED_TRACE((c.address + " port " + c.port).toStdString());
        fill(c.address, c.port, QStringLiteral("admin"), QStringLiteral("admin-pass"));
        click("login_btn");
        EXPECT_FALSE(window->isLoginPending());
        EXPECT_TRUE(failureSheet()->isVisible());
        EXPECT_EQ(failureText(), c.text);
        click("loginFailedOKBtn");
    }
    // The simulator's request log must stay empty through every row; dump(1) prints it on failure.
    EXPECT_TRUE(sim.requests().empty()) << sim.requests().dump(1);
    EXPECT_EQ(KLDataService::sharedInstance().pendingOperationCount(), 0);
}

TEST_F(LoginWindowTest, TheAddressUsedIsTheAddressShownAndChecked)
{
    NvrSim sim;
    const QString port = QString::number(sim.httpPort());
    writeFirstLaunchSettings();
    // Remembered with a NUL inside: the field would show 127.0.0.1, and the
    // network layer would stop reading there, but the text is another. It is
    // not shown, so nothing but what the user sees can be tried.
    settings->setValue("server_ip", QString::fromUtf16(u"127.0.0.1\0nvr.invalid", 22));
    settings->setValue("server_port", port);
    // Flushed before the window opens, so that the remembered values are what it reads.
    settings->sync();
    openWindow(std::make_shared<ScriptedKeyring>());
    // The address holding a NUL is left out of the field rather than shown as a prefix that is not
    // the whole text; the port is still restored.
    EXPECT_EQ(field("serverName_tf")->text(), QString());
    EXPECT_EQ(field("port_tf")->text(), port);
    field("userName_tf")->setText(QStringLiteral("admin"));
    field("password_tf")->setText(QStringLiteral("admin-pass"));
    click("login_btn");
    EXPECT_FALSE(window->isLoginPending());
    EXPECT_TRUE(failureSheet()->isVisible());
    // With the field empty, the check asks for an address, and nothing reaches the simulator.
    EXPECT_EQ(failureText(), "Enter the server's IP address or host name.");
    click("loginFailedOKBtn");
    EXPECT_TRUE(sim.requests().empty()) << sim.requests().dump(1);

    // Blanks around an address are trimmed, in the field too: it logs in and
    // is remembered as shown.
    fill(QStringLiteral(" 127.0.0.1 "), port, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    click("login_btn");
    // Right after the click, before the login ends, the field already shows the trimmed address.
    EXPECT_EQ(field("serverName_tf")->text(), kLocalhost);
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindows.servers.front()->mIPAdderss(), kLocalhost);
    // Synced before reading, so that the value the window stored is the one compared.
    settings->sync();
    EXPECT_EQ(settings->value("server_ip").toString(), kLocalhost);
}

// A field that looks right and holds a character that draws as nothing: the
// sheet names that cause (not a port or a path), nothing is tried, and the
// field is selected, so that typing replaces the text the eye cannot mend.
TEST_F(LoginWindowTest, InvisibleCharactersInAFieldAreNamedAndNeverTried)
{
    NvrSim sim;
    const QString port = QString::number(sim.httpPort());
    // "<field> holds an invisible character, <name>, at position <n>. ..."
    const auto alert = [](const char *field, const char *retype, const char *name, qsizetype position) {
        return QStringLiteral("The %1 holds an invisible character, %2, at position %3. Clear the field and type "
                              "the %4 again.")
            .arg(QLatin1String(field), QLatin1String(name), QString::number(position), QLatin1String(retype));
    };
    const auto inAddress = [&](const char *name, qsizetype position) {
        return alert("IP address", "address", name, position);
    };
    const auto inPort = [&](const char *name, qsizetype position) { return alert("port", "port", name, position); };
    const auto inUserName = [&](const char *name, qsizetype position) {
        return alert("user name", "user name", name, position);
    };
    const char *const zeroWidthSpace = "a zero-width space (U+200B)";
    const char *const tab = "a tab (U+0009)";
    const char *const lineBreak = "a line break (U+000A)";
    // Each row puts one bad text into one field among otherwise good values; positions are
    // one-based, as firstInvisibleCharacter counts them.
    const struct {
        const char *name;
        const char *field;
        QString text;
        // In the port row that starts with a blank, the blank is skipped but counted, so the
        // position is the port's length plus 2.
        QString alert;
    } cases[] = {
        {"tab inside the address", "serverName_tf", QStringLiteral("127.0.0.\t1"), inAddress(tab, 9)},
        {"line feed inside the address", "serverName_tf", QStringLiteral("127.0.0.1\n10.0.0.1"),
         inAddress(lineBreak, 10)},
        {"NUL after the address", "serverName_tf", QString::fromUtf16(u"127.0.0.1\0nvr.invalid", 22),
         inAddress("a control character (U+0000)", 10)},
        {"DEL after the address", "serverName_tf", QStringLiteral("127.0.0.1\x7f"),
         inAddress("a control character (U+007F)", 10)},
        {"start of heading after the address", "serverName_tf", QStringLiteral("127.0.0.1\x01"),
         inAddress("a control character (U+0001)", 10)},
        {"zero-width space after the address", "serverName_tf", QStringLiteral("127.0.0.1\u200b"),
         inAddress(zeroWidthSpace, 10)},
        {"direction mark before the address", "serverName_tf", QStringLiteral("\u200e127.0.0.1"),
         inAddress("a left-to-right mark (U+200E)", 1)},
        {"zero-width space in the port", "port_tf", port + QStringLiteral("\u200b"),
         inPort(zeroWidthSpace, port.size() + 1)},
        {"zero-width space in the port after a blank", "port_tf", QStringLiteral(" ") + port + QStringLiteral("\u200b"),
         inPort(zeroWidthSpace, port.size() + 2)},
        {"tab inside the port", "port_tf", port.left(2) + '\t' + port.mid(2), inPort(tab, 3)},
        {"zero-width space in the user name", "userName_tf", QStringLiteral("admin\u200b"),
         inUserName(zeroWidthSpace, 6)},
        {"zero-width joiner inside the user name", "userName_tf", QStringLiteral("ad\u200dmin"),
         inUserName("a zero-width joiner (U+200D)", 3)},
        {"line feed after the user name", "userName_tf", QStringLiteral("admin\n"), inUserName(lineBreak, 6)},
    };
    openWindow(std::make_shared<ScriptedKeyring>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All four fields are filled again first, so the previous row's bad text cannot carry into
        // this one.
        fill(kLocalhost, port, QStringLiteral("admin"), QStringLiteral("admin-pass"));
        QLineEdit *refused = field(c.field);
        refused->setText(c.text);
        // Refused before any login starts.
        click("login_btn");
        EXPECT_FALSE(window->isLoginPending());
        ASSERT_TRUE(failureSheet()->isVisible());
        EXPECT_EQ(failureText(), c.alert);
        click("loginFailedOKBtn");
        // Once the sheet is closed, focus is back on the refused field with all its text selected,
        // so typing replaces it.
        EXPECT_EQ(window->focusWidget(), refused);
        EXPECT_EQ(refused->selectedText(), refused->text());
    }
    EXPECT_TRUE(sim.requests().empty()) << sim.requests().dump(1);
    EXPECT_TRUE(mainWindows.servers.empty());
}

// An unresolvable name gets its own message, while a refused connection on loopback keeps the
// general one.
TEST_F(LoginWindowTest, AHostNameThatDoesNotResolveIsToldApartFromAServerThatDoesNotAnswer)
{
    // A reserved name that never resolves, and so asks no name server.
    const struct {
        QString address;
        int port;
        const char *text;
    } cases[] = {
        {"nonexistent.invalid", 80, "No server of that name could be found. Check the IP address or host name."},
        {kLocalhost, deadPort(), "Connection failed. Please try again."},
    };
    openWindow(std::make_shared<ScriptedKeyring>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        fill(c.address, QString::number(c.port), QStringLiteral("admin"), QStringLiteral("admin-pass"));
        click("login_btn");
        // Unlike the field checks, both go out as real logins and fail only later.
        EXPECT_TRUE(window->isLoginPending());
        ASSERT_TRUE(waitForLoginEnd());
        EXPECT_TRUE(failureSheet()->isVisible());
        EXPECT_EQ(failureText(), c.text);
        click("loginFailedOKBtn");
    }
}

// A second press while the first login hangs gives it up: the silent server leaves the data
// service and a new login runs to the corrected port.
TEST_F(LoginWindowTest, LoginPressedAgainGivesUpTheLoginToASilentServer)
{
    const SilentPort silent;
    NvrSim sim;
    openWindow(std::make_shared<ScriptedKeyring>());
    fill(kLocalhost, QString::number(silent.port()), QStringLiteral("admin"), QStringLiteral("admin-pass"));
    click("login_btn");
    ASSERT_TRUE(window->isLoginPending());
    // The data service has the server under its address and port as soon as the login starts.
    const auto silentServer = KLDataService::sharedInstance().getNVRWithIP(kLocalhost, silent.port());
    ASSERT_NE(silentServer, nullptr);
    // Its first query has gone out and waits for an answer.
    ASSERT_TRUE(spinUntil([] { return KLDataService::sharedInstance().pendingOperationCount() > 0; }));

    // The user corrects the port and presses Login again.
    field("port_tf")->setText(QString::number(sim.httpPort()));
    // Pressed while the first login is still pending.
    click("login_btn");
    // The abandoned server is gone from the service at once, before the new login ends.
    EXPECT_EQ(KLDataService::sharedInstance().getNVRWithIP(kLocalhost, silent.port()), nullptr);
    EXPECT_TRUE(window->isLoginPending());
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_EQ(mainWindows.servers.size(), 1u);
    EXPECT_EQ(mainWindows.servers.front()->mPort(), sim.httpPort());
    // A new server object, not the abandoned one reused.
    EXPECT_NE(mainWindows.servers.front(), silentServer);
    // Exactly one deciding query reached the simulator, so the new login queried once.
    EXPECT_EQ(loginQueries(sim), 1);
}

TEST_F(LoginWindowTest, ReturnInThePasswordFieldLogsIn)
{
    NvrSim sim;
    openWindow(std::make_shared<ScriptedKeyring>());
    fill(kLocalhost, QString::number(sim.httpPort()), QStringLiteral("admin"), QStringLiteral("admin-pass"));
    // Return in the password field starts the login as the button would.
    QTest::keyClick(field("password_tf"), Qt::Key_Return);
    ASSERT_TRUE(window->isLoginPending());
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindows.servers.size(), 1u);
}

// A login to the same server is already under way: the window refuses its own at once, yet takes
// the other's success as its own.
TEST_F(LoginWindowTest, ServerAlreadyLoggingInIsRefusedAtOnceAndItsSuccessEndsTheSheet)
{
    NvrSim sim;
    // Delays getparam by a second, so the other login is still running when Login is pressed.
    sim.addFault({{"path", kGetParam}, {"delay_ms", 1000}});
    openWindow(std::make_shared<ScriptedKeyring>());
    fill(kLocalhost, QString::number(sim.httpPort()), QStringLiteral("admin"), QStringLiteral("admin-pass"));
    // A login to the same address and port, started through the data service rather than the
    // window.
    auto first = std::make_shared<KLNVRServer>(kLocalhost, sim.httpPort(), false);
    first->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    // addServer must accept it, so that the address and port are taken when Login is pressed.
    ASSERT_TRUE(KLDataService::sharedInstance().addServer(first));
    click("login_btn");
    // Refused on the spot, without a request of its own.
    EXPECT_TRUE(failureSheet()->isVisible());
    EXPECT_EQ(failureText(), "Connection failed. Please try again.");
    EXPECT_FALSE(window->isLoginPending());
    // A QPointer, since the sheet may be deleted along with the login window; isNull then tells
    // that apart from a sheet that is only hidden.
    const QPointer<QDialog> sheet = failureSheet();

    // The window listens from its first press, so the other login's success
    // opens the main window, and the sheet goes with the login window.
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindows.servers.front(), first);
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    // One deciding query in all: the window sent none of its own.
    EXPECT_EQ(loginQueries(sim), 1) << sim.requests().dump(1);
}

} // namespace
} // namespace wp::test
