// What the user and the terminal see of a web page or share the desktop is
// asked to open, with a stand-in xdg-open on the PATH.
#include "EventLoop.h"
#include "LogCapture.h"
#include "StandInDesktop.h"
#include "TimeScale.h"
#include "ui/common/DesktopUrlOpener.h"
#include "ui/common/WatchedProcess.h"
#include "ui/startup/MessageSecretFilter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

const QString kSessionId = QStringLiteral("5e55101d0f7e57c0ffee");

QMessageBox *shownAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->objectName() == QLatin1String("urlNotOpenedAlert") && box->isVisible())
            return box;
    }
    return nullptr;
}

bool launchesEnded()
{
    return QCoreApplication::instance()->findChildren<WatchedProcess *>().isEmpty();
}

struct Page {
    QUrl url;
    QString shown;
};

const Page kPages[] = {
    {QUrl(QStringLiteral("ftp://admin@127.0.0.1")), QStringLiteral("ftp://127.0.0.1")},
    {QUrl(QStringLiteral("smb://admin@127.0.0.1")), QStringLiteral("smb://127.0.0.1")},
    {QUrl(QStringLiteral("http://127.0.0.1:18400/cgi-bin/cameraSettings.html?#ua=activeX&action=edit&channel=1&sid=")
          + kSessionId),
     QStringLiteral("http://127.0.0.1:18400/cgi-bin/cameraSettings.html")},
};

TEST(DesktopUrlOpener, AnAddressNoApplicationTakesIsToldWithoutItsSecretsAndStaysOffTheTerminal)
{
    MessageSecretFilter::install();
    for (const int exitCode : {3, -1}) { // xdg-open finds no application; there is no xdg-open
        const StandInDesktop desktop(exitCode);
        for (const Page &page : kPages) {
            SCOPED_TRACE(page.url.toString().toStdString() + (exitCode < 0 ? " without xdg-open" : ""));
            DesktopUrlOpener opener;
            ::testing::internal::CaptureStderr();
            opener.openURL(page.url);
            const bool told = spinUntil([] { return shownAlert() != nullptr; });
            ASSERT_TRUE(spinUntil(launchesEnded));
            const std::string printed = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(told);
            QMessageBox *alert = shownAlert();
            EXPECT_EQ(alert->text(), QStringLiteral("The desktop could not open %1.").arg(page.shown));
            EXPECT_TRUE(alert->informativeText().contains(page.url.scheme()));
            EXPECT_EQ(printed.find(kSessionId.toStdString()), std::string::npos) << printed;
            delete alert;
        }
        if (exitCode >= 0) {
            EXPECT_EQ(desktop.called().size(), qsizetype(std::size(kPages))) << "xdg-open was asked for each";
        }
    }
}

TEST(DesktopUrlOpener, AnAddressTheDesktopOpensIsHandedOverWholeAndNothingIsSaid)
{
    const StandInDesktop desktop(0);
    DesktopUrlOpener opener;
    for (const Page &page : kPages)
        opener.openURL(page.url);
    ASSERT_TRUE(spinUntil([&] { return desktop.called().size() == qsizetype(std::size(kPages)) && launchesEnded(); }));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_TRUE(desktop.called().contains(kPages[2].url.toString(QUrl::FullyEncoded)))
        << "the page gets its session id";
}

// A browser started straight keeps xdg-open until it ends, so the user may
// log out meanwhile: the late answer speaks for the window that asked, which
// is gone, and is logged instead of shown over the login window.
TEST(DesktopUrlOpener, AnAnswerAfterTheWindowThatAskedHasClosedIsLoggedNotShown)
{
    const StandInDesktop desktop(3, StandInDesktop::Answer::WhenReleased);
    const LogCapture log;
    auto *mainWindow = new QWidget(nullptr, Qt::Window);
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow->show();
    DesktopUrlOpener opener;
    opener.openURL(kPages[2].url);
    ASSERT_TRUE(spinUntil([&] { return desktop.called().size() == 1; }));

    QWidget login(nullptr, Qt::Window);
    login.show();
    mainWindow->close();
    ASSERT_TRUE(desktop.release());
    ASSERT_TRUE(spinUntil([&] {
        return log.anyContains(QStringLiteral("the desktop could not open %1").arg(kPages[2].shown));
    }));
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(shownAlert(), nullptr);
}

// The program may end before the desktop answers: it ends cleanly, with no
// alert built on the way out, and lets the launch run on.
TEST(DesktopUrlOpener, AProgramEndingBeforeTheDesktopAnswersEndsCleanlyAndLetsTheLaunchRunOn)
{
    const StandInDesktop desktop(3, StandInDesktop::Answer::WhenReleased);
    QProcess program;
    program.start(QStringLiteral(WP_DESKTOP_EXIT_PROBE), {});
    ASSERT_TRUE(spinUntil([&] { return desktop.called().size() == 1; }, 30s));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(int(std::chrono::milliseconds(scaled(30s)).count())));
    const std::string printed = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << printed;
    EXPECT_EQ(program.exitCode(), 0) << printed;
    EXPECT_EQ(printed.find("Destroyed while process"), std::string::npos) << printed;
    EXPECT_TRUE(desktop.release()) << "xdg-open was killed";
    EXPECT_TRUE(spinUntil([&] { return desktop.answered().size() == 1; })) << "xdg-open did not run to its end";
}

// The alert belongs to the program's window: also while the desktop has
// activated none (a busy machine, or the active window just closed), and,
// raised while another alert is active, to the window under that one. It
// goes with that window (the main window at logout) instead of staying on
// screen alone.
TEST(DesktopUrlOpener, AnAlertBelongsToTheWindowOnScreenAndGoesWithIt)
{
    const auto tellOverWindowSpokenFor = [](const QUrl &url) {
        return DesktopUrlOpener::tellNotOpened(url, DesktopUrlOpener::windowSpokenFor());
    };
    auto *window = new QWidget(nullptr, Qt::Window);
    window->show();
    const QPointer<QWidget> hiddenWindow = new QWidget(nullptr, Qt::Window);

    QApplication::setActiveWindow(nullptr);
    const QPointer<QMessageBox> first = tellOverWindowSpokenFor(kPages[0].url);
    EXPECT_EQ(first->parentWidget(), window) << "none active";
    QApplication::setActiveWindow(first);
    const QPointer<QMessageBox> second = tellOverWindowSpokenFor(kPages[1].url);
    EXPECT_EQ(second->parentWidget(), window) << "over an active alert";
    QApplication::setActiveWindow(window);
    const QPointer<QMessageBox> third = tellOverWindowSpokenFor(kPages[2].url);
    EXPECT_EQ(third->parentWidget(), window) << "the window active";
    EXPECT_TRUE(first->isVisible() && second->isVisible() && third->isVisible());

    delete window;
    EXPECT_TRUE(first.isNull() && second.isNull() && third.isNull()) << "gone with the window";
    delete hiddenWindow;
}

TEST(MessageSecretFilter, LinesKeepEverythingButTheSecrets)
{
    const struct {
        const char *line;
        const char *filtered;
    } cases[] = {
        {"Unable to detect a web browser to launch 'http://h:80/cgi-bin/cameraSettings.html?#ua=activeX&channel=1&sid=0a1b'",
         "Unable to detect a web browser to launch 'http://h:80/cgi-bin/cameraSettings.html?#ua=activeX&channel=1&sid=***'"},
        {"Launch failed (xdg-open ftp://admin:admin-demo@127.0.0.1)", "Launch failed (xdg-open ftp://admin:***@127.0.0.1)"},
        {"GET /cgi-bin/kplay.cgi?cmd=play&session=12AB34CD&speed=1", "GET /cgi-bin/kplay.cgi?cmd=play&session=***&speed=1"},
        {"Authorization: Basic YWRtaW46YWRtaW4tZGVtbw==", "Authorization: Basic ***"},
        {"[PTZ] ptz control result:00104446f6f72", "[PTZ] ptz control result:00104446f6f72"},
        {"http://127.0.0.21:8080 and ftp://admin@127.0.0.1", "http://127.0.0.21:8080 and ftp://admin@127.0.0.1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageSecretFilter::filtered(QString::fromUtf8(c.line)).toStdString(), c.filtered);
}

} // namespace
} // namespace wp::test
