// memory_bench: the client's memory over repeated logins or playback opens,
// with the windows the program makes, worked as the user works them.
//
//   memory_bench --password W [--mode login|playback] [--cycles 20] [--hold 2] [--layout 0] [--trim 0|1]
//
// Starts as the program does (the login window a child of the invisible
// parent window, the main window made by the login, the login window made
// again by logout), with the settings of XDG_CONFIG_HOME (the server's
// address, port and user name remembered there) and a keyring that remembers
// nothing. Then, per cycle:
//   login:    type the password, press Login, wait until the grid shows
//             pictures, press Logout, wait until the main window and every
//             server call are gone;
//   playback: (logged in once) switch to playback, double-click the next
//             channel that has recordings today, press Play, wait for
//             pictures, switch back to live, wait until the session is closed
//             at the recorder.
// Each cycle stays --hold seconds on the streaming grid or the playing
// recording; a --layout other than 0 is chosen after each login (0 keeps the
// one the window opens with, a single tile). Prints one line "key=value ..." before the first cycle and after each:
// resident memory, what malloc has handed out and holds, widgets and threads.
// With --trim 1 malloc_trim(0) runs before each reading: what it gives back
// is memory the allocator kept, not memory the program holds.
#include "media/playback/KLPlaybackSessionCloser.h"
#include "media/playback/PlaybackSession.h"
#include "service/dataservice/KLDataService.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "ui/login/KLLoginWindowController.h"
#include "ui/login/LoginKeyring.h"
#include "ui/mainwindow/KLMainWindowController.h"
#include "ui/playback/PlaybackPanelController.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"
#include "ui/tile/KLVideoViewController.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string option(int argc, char **argv, const std::string &name, const std::string &fallback)
{
    for (int i = 1; i + 1 < argc; i += 2)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

// Turns the main event loop, sleeping in it as the program does, until
// done() holds or the time is up; false when the time ran out.
bool runEventLoop(int milliseconds, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    deadline.start(milliseconds);
    check.start(50);
    if (!done())
        loop.exec();
    return done();
}

void settle(int milliseconds)
{
    runEventLoop(milliseconds, [] { return false; });
}

// Does what a click does, from inside the event loop as a click's handler
// runs: a window it closes is then deleted by that loop, as in the program.
void act(const std::function<void()> &work)
{
    bool done = false;
    QTimer::singleShot(0, [&] {
        work();
        done = true;
    });
    runEventLoop(60000, [&] { return done; });
}

// A keyring that holds nothing, so every login window asks for the password.
class EmptyKeyring : public wp::ui::LoginKeyring {
public:
    void readPassword(ReadHandler done) override { done(ReadResult::NotFound, QString()); }
    void deletePassword() override {}

protected:
    void storePassword(const QString &, WriteHandler done) override { done(WriteResult::Stored); }
};

long statusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The arenas malloc has made: one per thread that found the others busy, up
// to eight per core.
int mallocArenas()
{
    char *text = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const int arenas = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
    std::free(text);
    return arenas;
}

void report(const char *when, int cycle, bool trim)
{
    const auto before = std::chrono::steady_clock::now();
    if (trim)
        malloc_trim(0);
    const double trimMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    const struct mallinfo2 heap = mallinfo2();
    const auto mb = [](long kilobytes) { return double(kilobytes) / 1024; };
    std::printf("%s cycle=%d rss_mb=%.1f rss_anon_mb=%.1f rss_file_mb=%.1f rss_shmem_mb=%.1f heap_in_use_mb=%.1f "
                "heap_held_mb=%.1f arenas=%d widgets=%lld threads=%ld trim_ms=%.1f\n",
                when, cycle, mb(statusKilobytes("VmRSS")), mb(statusKilobytes("RssAnon")),
                mb(statusKilobytes("RssFile")), mb(statusKilobytes("RssShmem")),
                double(heap.uordblks + heap.hblkhd) / 1048576, double(heap.arena + heap.hblkhd) / 1048576,
                mallocArenas(), static_cast<long long>(QApplication::allWidgets().size()),
                statusKilobytes("Threads"), trimMs);
    std::fflush(stdout);
}

KLLoginWindowController *shownLoginWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (auto *login : window->findChildren<KLLoginWindowController *>(Qt::FindDirectChildrenOnly))
            if (login->isVisible())
                return login;
    return nullptr;
}

// Every shown tile whose channel may stream shows pictures (channels become
// streamable one report at a time after the login).
bool gridShowsPictures(const KLMainWindowController &controller)
{
    int streaming = 0;
    for (qint64 ch = 0; controller.tileOfChannel(ch); ++ch) {
        const KLVideoViewController *tile = controller.tileOfChannel(ch);
        const auto channel = tile->mainChannel();
        if (tile->view()->isHidden() || !channel || !channel->isSettingAble() || !channel->mMonitorPermission())
            continue;
        if (!tile->getFrame())
            return false;
        ++streaming;
    }
    return streaming > 0;
}

bool fail(const char *what)
{
    std::fprintf(stderr, "memory_bench: %s\n", what);
    return false;
}

class Bench {
public:
    Bench(QString password, int holdMs, qint64 layout, bool trim)
        : password_(std::move(password)), holdMs_(holdMs), layout_(layout), trim_(trim)
    {
    }

    // The program's two window factories, the main window's noted here.
    std::function<QWidget *(QWidget *)> loginWindowFactory()
    {
        return [this](QWidget *parentWindow) -> QWidget * {
            return new KLLoginWindowController(
                parentWindow,
                [this](const std::shared_ptr<KLNVRServer> &server, QWidget *parent) {
                    KLMainWindowController::Environment environment;
                    environment.loginWindowFactory = loginWindowFactory();
                    main_ = new KLMainWindowController(server, parent, std::move(environment));
                    return main_->window();
                },
                keyring_);
        };
    }

    bool logIn()
    {
        if (!runEventLoop(30000, [] { return shownLoginWindow() != nullptr; }))
            return fail("no login window");
        KLLoginWindowController *login = shownLoginWindow();
        login->findChild<QLineEdit *>(QStringLiteral("password_tf"))->setText(password_);
        act([login] { login->findChild<QPushButton *>(QStringLiteral("login_btn"))->click(); });
        if (!runEventLoop(60000, [this] { return main_ && main_->window()->isVisible(); }))
            return fail("no main window");
        if (layout_ != 0)
            act([this] { main_->switchToLayout(layout_); });
        if (!runEventLoop(120000, [this] { return main_ && gridShowsPictures(*main_); }))
            return fail("the grid shows no pictures");
        // Later reports may make more channels streamable.
        settle(3000);
        if (!runEventLoop(120000, [this] { return main_ && gridShowsPictures(*main_); }))
            return fail("the grid shows no pictures");
        settle(holdMs_);
        return true;
    }

    bool logOut()
    {
        QPointer<KLMainWindowController> leaving = main_;
        act([&] { leaving->logoutBtnClicked(); });
        if (!runEventLoop(60000, [&] { return leaving.isNull(); }))
            return fail("the main window stayed after logout");
        if (!runEventLoop(60000, [] { return KLDataService::sharedInstance().isIdle(); }))
            return fail("server calls went on after logout");
        settle(1000);
        return true;
    }

    bool playOnce(int cycle)
    {
        // The channels that have recordings today in the demo scenario.
        static const int recorded[] = {0, 1, 2, 3, 5};
        const int channel = recorded[cycle % 5];
        act([&] {
            main_->playbackBtnClicked();
            main_->playbackSourceListDoubleClicked(main_->mainServer()->channelAt(channel));
        });
        PlaybackPanelController &panel = main_->playbackPanel();
        using State = wp::media::PlaybackSession::State;
        if (!runEventLoop(60000, [&] {
                return panel.session() &&
                       (panel.session()->state() == State::Paused || panel.session()->state() == State::Playing);
            }))
            return fail("no playback session");
        act([&] { panel.startPlayback(); });
        // A few pictures of the recording, as the user watches them.
        QImage last;
        int changes = 0;
        runEventLoop(60000, [&] {
            const KLVideoViewController *tile = main_->currentPlaybackView();
            const QImage shown = tile ? tile->latestPlaybackImg() : QImage();
            if (!shown.isNull() && shown.cacheKey() != last.cacheKey()) {
                last = shown;
                ++changes;
            }
            return changes >= 25;
        });
        if (changes < 25)
            return fail("playback shows no pictures");
        settle(holdMs_);
        act([&] { main_->monitorBtnClicked(); });
        // Live mode closes the session and keeps it for the next Play.
        if (!runEventLoop(60000, [&] {
                return (!panel.session() || panel.session()->state() == State::Closed) &&
                       KLPlaybackSessionCloser::pendingCount() == 0;
            }))
            return fail("the playback session was not closed");
        settle(1000);
        return true;
    }

    int run(const std::string &mode, int cycles)
    {
        report("start", 0, trim_);
        if (mode == "login") {
            for (int cycle = 1; cycle <= cycles; ++cycle) {
                if (!logIn() || !logOut())
                    return 1;
                report("after", cycle, trim_);
            }
            return 0;
        }
        if (!logIn())
            return 1;
        report("logged_in", 0, trim_);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            if (!playOnce(cycle - 1))
                return 1;
            report("after", cycle, trim_);
        }
        return logOut() ? 0 : 1;
    }

private:
    QString password_;
    int holdMs_;
    qint64 layout_;
    bool trim_;
    std::shared_ptr<wp::ui::LoginKeyring> keyring_ = std::make_shared<EmptyKeyring>();
    QPointer<KLMainWindowController> main_;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Watchpost_V2AppDelegate::installProductServices();
    Bench bench(QString::fromStdString(option(argc, argv, "--password", "")),
                int(1000 * std::stod(option(argc, argv, "--hold", "2"))),
                std::stoll(option(argc, argv, "--layout", "0")), option(argc, argv, "--trim", "0") == "1");
    Watchpost_V2AppDelegate delegate(bench.loginWindowFactory());
    delegate.applicationDidFinishLaunching();
    const int code = bench.run(option(argc, argv, "--mode", "login"), std::stoi(option(argc, argv, "--cycles", "20")));
    KLPlaybackSessionCloser::waitForAll(std::chrono::seconds(10));
    KLDataService::logoutAndWaitBeforeExit(std::chrono::seconds(5));
    return code;
}
