// From the login window to a streaming grid, against the simulator, the way
// the program wires them.
#include "LoginTestSupport.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "ui/tile/KLVideoViewController.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// The program's main window, made as start-up makes it after a login;
// `controller` follows the last one made and `made` notes its window.
KLLoginWindowController::MainWindowFactory programMainWindows(QSettings &settings, MainWindowRecorder &made,
                                                              QPointer<KLMainWindowController> &controller)
{
    return [&settings, &made, &controller](const std::shared_ptr<KLNVRServer> &server, QWidget *parent) {
        KLMainWindowController::Environment environment;
        environment.settings = &settings;
        environment.alertSound = std::make_shared<CountingAlert>();
        controller = new KLMainWindowController(server, parent, environment);
        made.window = controller->window();
        return controller->window();
    };
}

} // namespace

TEST_F(LoginWindowTest, SuccessfulLoginOpensTheMainWindowWhichStreams)
{
    NvrSim sim(gridScenario(6));
    StreamCounts streams(sim);
    Watchpost_V2AppDelegate::initUserDefault(*settings);
    QPointer<KLMainWindowController> controller;
    const auto makeMainWindow = programMainWindows(*settings, mainWindows, controller);
    window = new KLLoginWindowController(parentWindow.get(), makeMainWindow, std::make_shared<ScriptedKeyring>(),
                                         settings.get());
    window->show();
    fill(QStringLiteral("127.0.0.1"), QString::number(sim.httpPort()), QStringLiteral("admin"),
         QStringLiteral("admin-pass"));
    click("login_btn");
    ASSERT_TRUE(waitForMainWindow());
    QWidget *mainWindow = mainWindows.window;
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(mainWindow->parentWidget(), parentWindow.get());

    // The first tile streams once its camera and permission have arrived.
    ASSERT_TRUE(streams.waitForOpen({0}));
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass")) << "no password in the settings";

    // Closing the window releases its controller and its streams.
    mainWindow->close();
    EXPECT_TRUE(spinUntil([&] { return controller.isNull(); }));
    EXPECT_TRUE(streams.waitForOpen({}));
}

// A logout leaves nothing behind that keeps the next login in the same
// process from reaching a streaming grid.
TEST_F(LoginWindowTest, LogInLogOutAndLogInAgainInOneProcess)
{
    NvrSim sim(gridScenario(2));
    StreamCounts streams(sim);
    Watchpost_V2AppDelegate::initUserDefault(*settings);
    QPointer<KLMainWindowController> controller;
    const auto makeMainWindow = programMainWindows(*settings, mainWindows, controller);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window = new KLLoginWindowController(parentWindow.get(), makeMainWindow,
                                             std::make_shared<ScriptedKeyring>(), settings.get());
        window->show();
        fill(QStringLiteral("127.0.0.1"), QString::number(sim.httpPort()), QStringLiteral("admin"),
             QStringLiteral("admin-pass"));
        click("login_btn");
        ASSERT_TRUE(waitForMainWindow());
        ASSERT_TRUE(streams.waitForOpen({0}));
        EXPECT_EQ(KLDataService::sharedInstance().getNVRWithIP(QStringLiteral("127.0.0.1"), sim.httpPort()),
                  controller->mainServer());

        // Logging out unregisters the server and closes the main window.
        KLDataService::sharedInstance().logoutAndUnregister(nullptr);
        mainWindows.window->close();
        ASSERT_TRUE(spinUntil([&] { return controller.isNull(); }));
        ASSERT_TRUE(spinUntil([] { return KLDataService::sharedInstance().isIdle(); },
                              kLoginLimit));
        EXPECT_EQ(KLDataService::sharedInstance().getNVRWithIP(QStringLiteral("127.0.0.1"), sim.httpPort()),
                  nullptr);
        EXPECT_TRUE(streams.waitForOpen({}));
    }
}

} // namespace wp::test
