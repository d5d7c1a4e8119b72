// The camera home-page window with the real browser engine, against the
// simulator's camera pages.
#include "ChildWindowTestSupport.h"
#include "EventLoop.h"
#include "ui/homepage/BrowserEngineLog.h"
#include "ui/homepage/CameraHomePageAddress.h"
#include "ui/homepage/KLNVRIPCAMHomePageWindowController.h"
#include "ui/homepage/KLNVRWebView.h"

#include <QCoreApplication>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace wp::test {
namespace {

// The engine's sandbox cannot run as root (CI), and without a display only
// Qt Quick's software renderer shows what the engine draws.
const bool engineReady =
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1") && qputenv("QT_QUICK_BACKEND", "software");

// Whether a window shows anything but its background yet.
bool showsSomething(QWidget *window)
{
    const QImage shot = window->grab().toImage();
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (shot.pixel(x, y) != background)
                return true;
    return false;
}

std::string camerasScenario()
{
    const nlohmann::json all = "all";
    const auto camera = [](const char *ip, const char *homePage) {
        return nlohmann::json{{"brand", "SimCam"}, {"model", "SC-200"}, {"umsid", "0001A2B3C4D5E6F1"},
                              {"ip", ip},          {"port", 0},         {"home_page", homePage}};
    };
    return nlohmann::json{
        {"users",
         {{{"name", "admin"},
           {"password", "admin-pass"},
           {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all}, {"audio", all}}}}}},
        {"channels",
         {{{"name", "Gate"}, {"camera", camera("127.0.0.21", "page")}},
          {{"name", "Dock"}, {"camera", camera("127.0.0.22", "refuse")}}}}}
        .dump();
}

// The Qt messages of the process while it lives, by category, passed on to
// the handler before it. The engine may log from any of its threads.
class QtMessageCapture {
public:
    QtMessageCapture()
    {
        std::lock_guard guard(lock());
        messages().clear();
        previous() = qInstallMessageHandler(&QtMessageCapture::handle);
    }
    ~QtMessageCapture()
    {
        std::lock_guard guard(lock());
        qInstallMessageHandler(previous());
    }
    QtMessageCapture(const QtMessageCapture &) = delete;
    QtMessageCapture &operator=(const QtMessageCapture &) = delete;

    // The category's messages, one a line.
    std::string of(const char *category) const
    {
        std::lock_guard guard(lock());
        QStringList found;
        for (const auto &[name, text] : messages())
            if (name == category)
                found << text;
        return found.join('\n').toStdString();
    }

private:
    struct Message {
        QByteArray category;
        QString text;
    };
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler next = nullptr;
        {
            std::lock_guard guard(lock());
            messages().push_back({QByteArray(context.category ? context.category : ""), text});
            next = previous();
        }
        if (next)
            next(type, context, text);
    }
    static std::mutex &lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Message> &messages()
    {
        static std::vector<Message> captured;
        return captured;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

class HomePageWindowTest : public ::testing::Test {
protected:
    // As the program does at start, before a window starts the engine.
    HomePageWindowTest()
    {
        EXPECT_TRUE(engineReady);
        BrowserEngineLog::quietUnlessAsked(QCoreApplication::arguments());
    }

    QString addressOf(int slot)
    {
        const auto [host, port] = announcedCamera(sim, slot);
        return ui::cameraHomePageAddress(host, port);
    }
    QPointer<KLNVRIPCAMHomePageWindowController> open(const QString &url)
    {
        auto *controller = new KLNVRIPCAMHomePageWindowController(url, &parentWindow);
        controller->setDelegate(&recorder);
        controller->window()->show();
        return controller;
    }
    // Waits for the page load to end; its outcome.
    static std::optional<bool> loaded(KLNVRIPCAMHomePageWindowController &controller)
    {
        std::optional<bool> outcome;
        const auto connection = QObject::connect(controller.mainWebview(), &QWebEngineView::loadFinished,
                                                 [&outcome](bool ok) { outcome = ok; });
        spinUntil([&] { return outcome.has_value(); }, std::chrono::seconds(20));
        QObject::disconnect(connection);
        return outcome;
    }

    NvrSim sim{camerasScenario()};
    QWidget parentWindow;
    CloseRecorder recorder;
};

TEST_F(HomePageWindowTest, LoadsTheCameraPageAndReleasesOnClose)
{
    const QString url = addressOf(0);
    ASSERT_TRUE(url.startsWith("http://127.0.0.21:"));
    const LogCapture log;
    const auto controller = open(url);
    ASSERT_EQ(loaded(*controller), std::optional(true));
    EXPECT_EQ(controller->mainWebview()->title(), "SimCam SC-200");
    const auto requests = sim.controlGet("/sim/camera-pages/log");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0]["path"], "/");
    EXPECT_EQ(QString::fromStdString(requests[0]["headers"]["Host"].get<std::string>()), url.mid(7));
    EXPECT_TRUE(spinUntil([&] { return showsSomething(controller->window()); }));
    EXPECT_TRUE(saveScreenshot(controller->window(), "home-page-window"));

    controller->window()->close();
    ASSERT_TRUE(spinUntil([&] { return controller.isNull(); }));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].kind, InstantWindowCloseDelegate::kCameraHomePageWindow);
    EXPECT_TRUE(log.has("=== IP CAM HOME Page CLOSE WINDOW ==="));
}

TEST_F(HomePageWindowTest, ARefusingCameraOrNoAddressLeavesTheWindowOpenAndEmpty)
{
    const auto refused = open(addressOf(1));
    EXPECT_EQ(loaded(*refused), std::optional(false));
    EXPECT_TRUE(refused->window()->isVisible());

    const LogCapture log;
    const auto empty = open(QString());
    EXPECT_TRUE(log.has("url is Nil"));
    EXPECT_TRUE(empty->mainWebview()->url().isEmpty());
    delete refused;
    delete empty;
    EXPECT_TRUE(recorder.reports.empty());
}

// The engine starts with the first page of the process (each test runs in a
// process of its own under ctest).
TEST_F(HomePageWindowTest, TheEngineStartsWithoutItsBannerAndThePagesConsoleIsTheEngines)
{
    const QtMessageCapture messages;
    const LogCapture log;
    const auto controller = open(addressOf(0));
    ASSERT_EQ(loaded(*controller), std::optional(true));
    EXPECT_EQ(messages.of("qt.webenginecontext"), "");

    controller->mainWebview()->page()->runJavaScript(QStringLiteral("console.error('camera says no')"));
    EXPECT_TRUE(spinUntil([&] {
        return log.all().filter(QStringLiteral("[Home page] console: camera says no")).size() == 1;
    })) << log.all().join('\n').toStdString();
    EXPECT_EQ(messages.of("js"), "");
    delete controller;
}

TEST_F(HomePageWindowTest, ClosingOneOfTwoReleasesExactlyThatOne)
{
    const auto first = open(addressOf(0));
    const auto second = open(addressOf(0));
    second->window()->close();
    ASSERT_TRUE(spinUntil([&] { return second.isNull(); }));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_FALSE(first.isNull());
    EXPECT_NE(recorder.reports[0].controller, static_cast<QObject *>(first.data()));
    delete first;
}

} // namespace
} // namespace wp::test
