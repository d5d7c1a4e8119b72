// Logins from the window against the simulator, through the real data service.
#include "LoginTestSupport.h"

#include "NvrSim.h"

#include "login/LoginPort.h"

#include <functional>

namespace wp::test {
namespace {

// Starts a simulator and returns its port after it has been destroyed, so connecting to that port
// is expected to fail.
int deadPort()
{
    NvrSim gone;
    return gone.httpPort();
}

// Requests answered, not counting the challenges that ask for credentials.
int requestCount(const NvrSim &sim, const std::string &path)
{
    int count = 0;
    for (const auto &record : sim.requests())
        count += record.at("path") == path && record.at("status") != 401 ? 1 : 0;
    return count;
}

const std::string kGetParam = "/cgi-bin/getparam.cgi";

TEST_F(LoginWindowTest, LoginOpensTheMainWindowAndKeepsThePasswordOutOfTheSettings)
{
    NvrSim sim;
    writeFirstLaunchSettings();
    auto keyring = std::make_shared<ScriptedKeyring>();
    openWindow(keyring);

    // A refusal first: the window stays for another try.
    fill(kLocalhost, QString::number(sim.httpPort()), QStringLiteral("admin"), QStringLiteral("wrong"));
    // While pending, the button is disabled and the indicator shown; both revert when the refusal
    // arrives.
    click("login_btn");
    EXPECT_TRUE(window->isLoginPending());
    EXPECT_FALSE(button("login_btn")->isEnabled());
    EXPECT_TRUE(control<QWidget>("loginIndicator")->isVisible());
    ASSERT_TRUE(waitForLoginEnd());
    EXPECT_TRUE(failureSheet()->isVisible());
    EXPECT_EQ(failureText(), "Invalid user name or password. Please try again.");
    EXPECT_TRUE(button("login_btn")->isEnabled());
    EXPECT_FALSE(control<QWidget>("loginIndicator")->isVisible());
    click("loginFailedOKBtn");

    field("password_tf")->setText(QStringLiteral("admin-pass"));
    click("login_btn");
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_EQ(mainWindows.servers.size(), 1u);
    const auto server = mainWindows.servers.front();
    EXPECT_EQ(server->mIPAdderss(), kLocalhost);
    EXPECT_EQ(server->mPort(), sim.httpPort());
    EXPECT_EQ(server->mUserName(), "admin");
    EXPECT_EQ(KLDataService::sharedInstance().getNVRWithIP(kLocalhost, sim.httpPort()), server);
    EXPECT_TRUE(mainWindows.loginWindowWasVisible);
    EXPECT_TRUE(mainWindows.window->isVisible());

    EXPECT_EQ(settings->value("server_ip").toString(), kLocalhost);
    EXPECT_EQ(settings->value("server_port").toString(), QString::number(sim.httpPort()));
    EXPECT_EQ(settings->value("login_name").toString(), "admin");
    // The password field in the settings stays empty, and the settings file holds no copy of the
    // password.
    EXPECT_EQ(settings->value("login_password").toString(), QString());
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass"));
    // Only the accepted password reaches the keyring; the refused one was never written.
    EXPECT_EQ(keyring->written, QStringList{"admin-pass"});
}

TEST_F(LoginWindowTest, RefusedLoginsShowTheSheetOfTheirCode)
{
    const struct {
        const char *name;
        // Given a fresh simulator, returns the port text to type; some cases add a fault to that
        // simulator first.
        std::function<QString(NvrSim &)> port;
        const char *text;
    } cases[] = {
        {"server down", [](NvrSim &) { return QString::number(deadPort()); },
         "Connection failed. Please try again."},
        {"empty reply",
         [](NvrSim &sim) {
             sim.addFault({{"path", kGetParam}, {"body", "empty"}});
             return QString::number(sim.httpPort());
         },
         "Server error. Please try again."},
        {"reply that is not the server's", [](NvrSim &sim) {
             sim.addFault({{"path", kGetParam}, {"body", "garbage"}});
             return QString::number(sim.httpPort());
         },
         "Connection failed. Please try again."},
        // An empty port field goes out as port 0.
        {"empty port", [](NvrSim &) { return QString(); }, "Connection failed. Please try again."},
    };
    openWindow(std::make_shared<ScriptedKeyring>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own simulator, so a fault from one case does not reach the next.
        NvrSim sim;
        const QString port = c.port(sim);
        fill(kLocalhost, port, QStringLiteral("admin"), QStringLiteral("admin-pass"));
        click("login_btn");
        ASSERT_TRUE(waitForLoginEnd());
        ASSERT_TRUE(window);
        EXPECT_TRUE(failureSheet()->isVisible());
        EXPECT_EQ(failureText(), c.text);
        // No server is left registered under the port that was tried, failed logins included.
        EXPECT_EQ(KLDataService::sharedInstance().getNVRWithIP(kLocalhost, LoginPort::leadingInteger(port)),
                  nullptr);
        click("loginFailedOKBtn");
    }
    EXPECT_TRUE(mainWindows.servers.empty());
}

TEST_F(LoginWindowTest, LoginPressedAgainWhileOneIsPendingStartsNothing)
{
    NvrSim sim;
    // The 800 ms delay keeps the first login pending while the extra presses and the direct call
    // happen.
    sim.addFault({{"path", kGetParam}, {"delay_ms", 800}});
    openWindow(std::make_shared<ScriptedKeyring>());
    fill(kLocalhost, QString::number(sim.httpPort()), QStringLiteral("admin"), QStringLiteral("admin-pass"));
    click("login_btn");
    click("login_btn");
    // The action itself refuses too, however it is reached.
    window->loginServerClicked();
    // Queued work is run so that any refusal triggered by the extra attempts would have appeared
    // by now.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_FALSE(failureSheet()->isVisible());

    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindows.servers.size(), 1u);
    // A single getparam request reached the simulator, so only one login went out.
    EXPECT_EQ(requestCount(sim, kGetParam), 1);
}

TEST_F(LoginWindowTest, ServerAlreadyLoggingInIsRefusedAtOnceAndItsSuccessEndsTheSheet)
{
    NvrSim sim;
    // The delay keeps the server registered below still logging in when the window's button is
    // pressed.
    sim.addFault({{"path", kGetParam}, {"delay_ms", 1000}});
    openWindow(std::make_shared<ScriptedKeyring>());
    fill(kLocalhost, QString::number(sim.httpPort()), QStringLiteral("admin"), QStringLiteral("admin-pass"));
    auto first = std::make_shared<KLNVRServer>(kLocalhost, sim.httpPort(), false);
    first->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    ASSERT_TRUE(KLDataService::sharedInstance().addServer(first));
    click("login_btn");
    // Refused on the spot, without a request of its own.
    EXPECT_TRUE(failureSheet()->isVisible());
    EXPECT_EQ(failureText(), "Connection failed. Please try again.");
    EXPECT_FALSE(window->isLoginPending());
    // QPointer becomes null when the sheet is deleted, so the check below covers a sheet either
    // deleted or hidden.
    const QPointer<QDialog> sheet = failureSheet();

    // The window listens from its first press, so the other login's success
    // opens the main window, and the sheet goes with the login window.
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindows.servers.front(), first);
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    // One credentialed getparam request in all, so the refused press added none.
    EXPECT_EQ(requestCount(sim, kGetParam), 1) << sim.requests().dump(1);
}

} // namespace
} // namespace wp::test
