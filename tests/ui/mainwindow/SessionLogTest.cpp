// What a session of the program prints, against the simulator's demo
// recorder, with every line of the program switched on: live and playback
// are sessions of their own, so that each fits its test's limit.
#include "DemoScreenshotSupport.h"
#include "EventLoop.h"
#include "LoginTestSupport.h"
#include "MainWindowSimSupport.h"
#include "MainWindowTestSupport.h"
#include "StandInDesktop.h"
#include "media/playback/PlaybackSession.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "ui/common/DesktopUrlOpener.h"
#include "ui/playback/ExportSavePanel.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "ui/playback/PlaybackExportController.h"
#include "ui/playback/PlaybackPanelController.h"
#include "ui/startup/MessageSecretFilter.h"
#include "ui/playback/ExportProgressPanel.h"
#include "ui/timeline/KLTimeSliderLayer.h"
#include "ui/tree/ChannelTreesController.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace wp::test {
namespace {

// The export dialog answered at once with one path.
class AnsweringSavePanel final : public ExportSavePanel {
public:
    explicit AnsweringSavePanel(QString path) : path_(std::move(path)) {}
    void beginSheet(const QString &, const QString &, Answer answer) override { answer(path_); }

private:
    QString path_;
};

// Everything written to standard output and error while it lives, each line
// led by its type and category; every line of the program switched on.
class Terminal {
public:
    Terminal()
    {
        qSetMessagePattern(QStringLiteral("%{type} %{category}: %{message}"));
        QLoggingCategory::setFilterRules(QStringLiteral("watchpost.*.debug=true"));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
    }
    ~Terminal() { end(); }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    QStringList end()
    {
        if (!ended_) {
            ended_ = true;
            const std::string out = ::testing::internal::GetCapturedStdout();
            const std::string err = ::testing::internal::GetCapturedStderr();
            QLoggingCategory::setFilterRules(QString());
            qSetMessagePattern(QString());
            lines_ = QString::fromStdString(out + err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return lines_;
    }

private:
    bool ended_ = false;
    QStringList lines_;
};

// The values of these query parameters in the requests the simulator saw.
QStringList parameterValues(const nlohmann::json &requests, const QString &names)
{
    const QRegularExpression parameter(QStringLiteral("(?:^|[&?#])(?:%1)=([^&#]+)").arg(names));
    QStringList values;
    for (const auto &request : requests) {
        const QString query = QString::fromStdString(request.value("query", std::string()));
        for (auto it = parameter.globalMatch(query); it.hasNext();)
            values << it.next().captured(1);
    }
    values.removeDuplicates();
    return values;
}

class SessionLog : public LoginWindowTest {
protected:
    // The program's services as start-up installs them: the message filter,
    // the desktop's URL opener (over a desktop that opens nothing) and the
    // thumbnail maker; all as it was once the test ends.
    void SetUp() override
    {
        LoginWindowTest::SetUp();
        ASSERT_TRUE(cache.isValid() && movies.isValid());
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        MessageSecretFilter::install();
        KLURLOpener::setShared(std::make_shared<DesktopUrlOpener>());
        KLPlaybackThumbnailRequester::install(std::make_shared<KLDataServiceThumbnails>());
    }
    // A session that stopped at a missed step still has its window: it goes
    // first, so that the playback sessions it closes are waited for.
    void TearDown() override
    {
        delete controller;
        KLPlaybackThumbnailRequester::install(nullptr);
        KLURLOpener::setShared(savedOpener);
        spinUntil([] { return KLPlaybackSessionCloser::pendingCount() == 0; }, 30s);
        LoginWindowTest::TearDown();
        if (savedCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", savedCache);
    }

    // How long one step of a session may take. A session stops at the first
    // step it misses, so one missed step and the rest of the test still end
    // within the test's limit, also in the sanitizer builds.
    static constexpr std::chrono::seconds kStepLimit{20};

    // Logs in through the login window as a user does; the main window is
    // made as start-up makes it.
    bool logIn(const NvrSim &sim)
    {
        const auto makeMainWindow = [this](const std::shared_ptr<KLNVRServer> &server, QWidget *parent) {
            KLMainWindowController::Environment environment;
            environment.settings = settings.get();
            environment.alertSound = std::make_shared<CountingAlert>();
            environment.audioDevice = std::make_shared<FakeAudioDevice>();
            environment.exportSavePanel = std::make_shared<AnsweringSavePanel>(moviePath());
            controller = new KLMainWindowController(server, parent, environment);
            mainWindows.window = controller->window();
            return controller->window();
        };
        Watchpost_V2AppDelegate::initUserDefault(*settings);
        window = new KLLoginWindowController(parentWindow.get(), makeMainWindow, std::make_shared<ScriptedKeyring>(),
                                             settings.get());
        window->show();
        fill(kLocalhost, QString::number(sim.httpPort()), QStringLiteral("admin"), kPassword);
        click("login_btn");
        return waitForMainWindow();
    }
    // True once the window is gone and the data service has nothing left to do.
    bool logOut()
    {
        controller->logoutBtnClicked();
        return spinUntil([&] { return controller.isNull(); }, kStepLimit) &&
               spinUntil([] { return KLDataService::sharedInstance().isIdle(); }, kStepLimit);
    }
    QString moviePath() const { return movies.filePath(QStringLiteral("range.mp4")); }

    // The alerts of addresses the desktop could not open, shown now.
    static QList<QPointer<QMessageBox>> urlAlerts()
    {
        QList<QPointer<QMessageBox>> shown;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget);
                box && box->objectName() == "urlNotOpenedAlert" && box->isVisible())
                shown << box;
        return shown;
    }
    // Once all `count` are up (the desktop answers each launch on its own
    // time), each is read, found over the main window and closed; true when
    // all were and are gone.
    bool closeUrlAlerts(qsizetype count)
    {
        if (!spinUntil([&] { return urlAlerts().size() == count; }, kStepLimit))
            return false;
        const QList<QPointer<QMessageBox>> shown = urlAlerts();
        bool overTheWindow = true;
        for (const QPointer<QMessageBox> &box : shown) {
            overTheWindow = overTheWindow && box->parentWidget() == controller->window();
            box->close();
        }
        return spinUntil([&] {
                   return std::all_of(shown.begin(), shown.end(), [](const auto &box) { return box.isNull(); });
               }, kStepLimit) &&
               overTheWindow;
    }

    // The secrets of a session: the password as typed, as Basic credentials
    // and as the session-id login sends it, the cameras' own passwords, the
    // session id and the playback sessions' ids.
    QStringList secretsOf(const nlohmann::json &requests, const QString &authSid) const
    {
        QStringList secrets{kPassword, QString::fromLatin1(("admin:" + kPassword.toUtf8()).toBase64()),
                            QString::fromLatin1(kPassword.toUtf8().toBase64()).remove(QLatin1Char('=')),
                            QStringLiteral("cam-pass-"), authSid};
        secrets << parameterValues(requests, QStringLiteral("session"))
                << parameterValues(requests, QStringLiteral("sid|pwd"));
        secrets.removeAll(QString());
        return secrets;
    }

    // Nothing printed carries one of the secrets or an authorisation header;
    // the program told its story in debug lines (each of `stories` in one at
    // least), and only its failures in others.
    static void expectPrinted(const QStringList &printed, const QStringList &secrets,
                              std::initializer_list<const char *> stories)
    {
        for (const QString &line : printed) {
            for (const QString &secret : secrets)
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("authorization"), Qt::CaseInsensitive)) << line.toStdString();
        }
        for (const char *story : stories) {
            EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                                    [&](const QString &line) { return line.contains(QLatin1String(story)); }))
                << story;
        }
        for (const QString &line : printed) {
            if (line.contains(QLatin1String(" watchpost.")) && !line.startsWith(QLatin1String("debug "))) {
                EXPECT_TRUE(
                    line.startsWith(QLatin1String("warning watchpost.ui: [Web page] the desktop could not open ")))
                    << line.toStdString();
            }
        }
    }

    const QString kPassword = QStringLiteral("admin-demo");
    QTemporaryDir cache;
    QTemporaryDir movies;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const std::shared_ptr<KLURLOpener> savedOpener = KLURLOpener::shared();
    QPointer<KLMainWindowController> controller;
};

// Login, live pictures with sound, PTZ, the web pages (one with a session
// id) and logout: nothing printed carries a password, a camera's password, a
// session id or an authorisation header, and at the default rules only the
// pages the desktop could not open would have been printed.
TEST_F(SessionLog, LiveAndWebPagesPrintNoSecretAndByDefaultOnlyWhatFailed)
{
    NvrSim sim(quietDemoScenario());
    const StandInDesktop desktop(3);
    StreamCounts streams(sim);
    QString authSid; // the one the session-id pages carry
    Terminal terminal;

    const std::string missed = [&]() -> std::string {
        if (!logIn(sim))
            return "login";
        KLMainWindowController &c = *controller;
        if (!streams.waitForOpen({0}))
            return "live stream";
        if (!spinUntil([&] { return picturesShown(c); }, kStepLimit))
            return "live pictures";
        c.tileOfChannel(0)->changeAudioEnableStatus();

        // Driveway turns to a preset and moves.
        const auto ptzRequests = [&sim] {
            const nlohmann::json all = sim.requests();
            return std::count_if(all.begin(), all.end(),
                                 [](const nlohmann::json &r) { return r.at("path") == "/cgi-bin/ptz.cgi"; });
        };
        const auto ptzBefore = ptzRequests();
        KLVideoViewController *ptzTile = c.tileOfChannel(1);
        ptzTile->presetSelected(1);
        ptzTile->clickGoToPosition({10, 10});
        if (!spinUntil([&] { return ptzRequests() > ptzBefore; }, kStepLimit))
            return "PTZ";

        // Pages the desktop cannot open here: each is told.
        c.tileOfChannel(0)->cameraConfigureMenuItemClicked(); // with the session id
        c.channelTrees().ftpMenuItemClicked();
        c.channelTrees().serverSettingsMenuItemClicked();
        if (!spinUntil([&] { return desktop.called().size() == 3; }, kStepLimit))
            return "web pages";
        authSid = c.mainServer()->mSid();
        if (!closeUrlAlerts(3))
            return "web page alerts over the window, closed";
        return logOut() ? "" : "logout";
    }();
    const QStringList printed = terminal.end();
    EXPECT_EQ(missed, "") << "the first step the session did not reach";
    EXPECT_FALSE(authSid.isEmpty());
    expectPrinted(printed, secretsOf(sim.requests(), authSid),
                  {"debug watchpost.service.http: Operation:KLGetParamOperation - is Finished",
                   "debug watchpost.service.http: [PTZ] ptz control result:", "debug watchpost.ui.input: "});
}

// Login, today of the Front Door with its thumbnails, an export of
// yesterday's noon and logout: nothing printed carries a password, a
// camera's password, a session id, a playback session's id or an
// authorisation header, and at the default rules nothing would have been
// printed.
TEST_F(SessionLog, PlaybackAndExportPrintNoSecretAndByDefaultOnlyWhatFailed)
{
    NvrSim sim(quietDemoScenario());
    QString authSid;
    Terminal terminal;

    const std::string missed = [&]() -> std::string {
        if (!logIn(sim))
            return "login";
        KLMainWindowController &c = *controller;
        const std::shared_ptr<KLNVRServer> server = c.mainServer();
        c.playbackBtnClicked();
        c.playbackSourceListDoubleClicked(server->channelAt(0));
        const QImage placeholder = c.currentPlaybackView()->latestPlaybackImg();
        if (!spinUntil([&] {
                const auto *session = c.playbackPanel().session();
                return session && session->state() == wp::media::PlaybackSession::State::Paused;
            }, kStepLimit))
            return "playback session";
        c.playbackPanel().startPlayback();
        if (!spinUntil([&] { return c.currentPlaybackView()->latestPlaybackImg() != placeholder; }, kStepLimit))
            return "playback";

        const QDateTime noon(QDate::currentDate().addDays(-1), QTime(12, 0));
        c.playbackPanel().timeSliderLayer()->setIsExporting(true); // as the timeline does when it asks
        c.playbackPanel().startExportVideoWithBeginDate(noon, noon.addSecs(5), false);
        if (!spinUntil(
                [&] {
                    return QFile::exists(moviePath()) && !c.playbackPanel().timeSliderLayer()->isExporting() &&
                           !c.playbackPanel().exportController().panelExportProgress()->isVisible();
                },
                kStepLimit))
            return "export";
        authSid = server->mSid();
        return logOut() ? "" : "logout";
    }();
    const QStringList printed = terminal.end();
    EXPECT_EQ(missed, "") << "the first step the session did not reach";
    const nlohmann::json requests = sim.requests();
    EXPECT_FALSE(parameterValues(requests, QStringLiteral("session")).isEmpty());
    expectPrinted(printed, secretsOf(requests, authSid),
                  {"debug watchpost.media.playback: ", "debug watchpost.media.thumbnails: ",
                   "debug watchpost.media.ffmpeg: [libx264 @ "});
    EXPECT_GT(printed.size(), 100) << "every line was switched on";
}

} // namespace
} // namespace wp::test
