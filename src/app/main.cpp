#include "media/export/ExportWriterWorker.h"
#include "ui/login/DesktopLoginKeyring.h"
#include "ui/login/KLLoginWindowController.h"
#include "ui/mainwindow/KLMainWindowController.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "service/dataservice/KLDataService.h"
#include "ui/startup/TerminationSignals.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"

#include <QApplication>

#include <chrono>
#include <functional>

int main(int argc, char **argv)
{
    // Made first, so it waits last, after the windows are gone: an export
    // still being written is completed or discarded before the process ends.
    struct WaitForExports {
        ~WaitForExports() { ExportWriterWorker::waitForAll(std::chrono::seconds(30)); }
    } waitForExports;
    QApplication app(argc, argv);
    Watchpost_V2AppDelegate::installProductServices();
    // One keyring for every login window of the process, so that a missing
    // keyring is told once.
    const auto keyring = std::make_shared<wp::ui::DesktopLoginKeyring>(QCoreApplication::applicationName());
    // Logout opens a new login window, so the two factories refer to each
    // other; both live until the event loop ends.
    std::function<QWidget *(QWidget *)> makeLoginWindow;
    makeLoginWindow = [keyring, &makeLoginWindow](QWidget *parentWindow) -> QWidget * {
        return new KLLoginWindowController(
            parentWindow,
            [&makeLoginWindow](const std::shared_ptr<KLNVRServer> &server, QWidget *parent) {
                return KLMainWindowController::makeWindow(server, parent, makeLoginWindow);
            },
            keyring);
    };
    Watchpost_V2AppDelegate delegate(makeLoginWindow);
    // SIGTERM and SIGINT close the windows, which closes what they run; the
    // program then ends as after its last window.
    const TerminationSignals termination(&TerminationSignals::closeEveryWindow);
    delegate.applicationDidFinishLaunching();
    const int code = app.exec();
    // The playback sessions the windows let go of (their own, their exports'
    // and their thumbnails', opened or still opening) are closed on the
    // server before the program ends; a server that does not answer holds it
    // up only so long.
    KLPlaybackSessionCloser::waitForAll(std::chrono::seconds(10));
    KLPlaybackSessionCloser::abandonAll();
    // The last window may close logged in: the long poll and whatever else
    // still asks a server ends before the exit destroys what it uses.
    KLDataService::logoutAndWaitBeforeExit(std::chrono::seconds(5));
    return code;
}
