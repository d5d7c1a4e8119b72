/*
 * Sets up the process and opens the first window. installProductServices runs before anything
 * else. applicationDidFinishLaunching then writes the user defaults, loads the trusted
 * certificates and creates the quit rule once. It also makes the hidden parent window, sized to
 * the primary screen, and shows the factory's window under it. initUserDefault is static, so it
 * works on any QSettings.
 */
#include "ui/startup/Watchpost_V2AppDelegate.h"

#include "ui/common/DesktopUrlOpener.h"
#include "ui/common/MallocArenas.h"
#include "ui/common/UiFonts.h"
#include "ui/common/UiStrings.h"
#include "ui/homepage/BrowserEngineLog.h"
#include "ui/login/TrustedCertificates.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "ui/startup/LastWindowQuitRule.h"
#include "ui/startup/MessageSecretFilter.h"
#include "ui/startup/TileGeometryTable.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

Watchpost_V2AppDelegate::Watchpost_V2AppDelegate(LoginWindowFactory loginWindowFactory, QSettings *settings)
    : loginWindowFactory_(std::move(loginWindowFactory)), settings_(settings)
{
}

Watchpost_V2AppDelegate::~Watchpost_V2AppDelegate()
{
    // parentWindow_ is a QPointer, so a parent window destroyed elsewhere reads as null and this
    // delete does nothing. Its children, the login window among them, go with it.
    delete parentWindow_;
}

void Watchpost_V2AppDelegate::installProductServices()
{
    MallocArenas::keepLargeBuffersOut();
    QCoreApplication::setApplicationName(QStringLiteral("Watchpost"));
    QCoreApplication::setApplicationVersion(QStringLiteral(WP_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Watchpost"));
    MessageSecretFilter::install();
    BrowserEngineLog::quietUnlessAsked(QCoreApplication::arguments());
    KLURLOpener::setShared(std::make_shared<DesktopUrlOpener>());
    KLPlaybackThumbnailRequester::install(std::make_shared<KLDataServiceThumbnails>());
    // Its timers belong to the main thread: it goes while the application
    // still stands, not among the statics after it.
    qAddPostRoutine([] { KLPlaybackThumbnailRequester::install(nullptr); });
    wp::ui::installTranslations();
    wp::ui::installFontSubstitutions();
}

void Watchpost_V2AppDelegate::applicationDidFinishLaunching()
{
    // The certificates the user trusted before are pinned before any login.
    if (settings_) {
        // Defaults are written before the certificates load, both in the same store: the injected
        // settings or, when none was given, a default QSettings. That default depends on the names
        // set in installProductServices.
        initUserDefault(*settings_);
        TrustedCertificates::load(*settings_);
    } else {
        QSettings settings;
        initUserDefault(settings);
        TrustedCertificates::load(settings);
    }

    // A second call keeps the existing quit rule instead of making another.
    if (!quitRule_)
        quitRule_ = new LastWindowQuitRule({}, this);

    // Never shown: it only anchors the window tree.
    parentWindow_ = new QWidget(nullptr, Qt::FramelessWindowHint);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window gets an empty geometry.
    parentWindow_->setGeometry(screen ? screen->geometry() : QRect());
    parentWindow_->setMouseTracking(true);

    QWidget *login = loginWindowFactory_ ? loginWindowFactory_(parentWindow_) : nullptr;
    if (login) {
        // A window of its own that belongs to the parent window.
        if (login->parentWidget() != parentWindow_)
            login->setParent(parentWindow_, login->windowFlags() | Qt::Window);
        login->show();
    }
}

void Watchpost_V2AppDelegate::initUserDefault(QSettings &settings)
{
    // "remember_ip" marks a store already set up. On first launch every login setting gets its
    // default; later launches leave the user's values alone.
    if (!settings.contains(QStringLiteral("remember_ip"))) {
        settings.setValue(QStringLiteral("remember_ip"), true);
        settings.setValue(QStringLiteral("server_ip"), QString());
        settings.setValue(QStringLiteral("server_port"), QString());
        settings.setValue(QStringLiteral("remember_login"), true);
        settings.setValue(QStringLiteral("login_name"), QString());
        settings.setValue(QStringLiteral("login_password"), QString());
        settings.setValue(QStringLiteral("ssl_login"), false);
    }
    for (const auto &[layout, tiles] : wp::ui::buildTileGeometryTable()) {
        const QString key = QString::fromStdString(layout);
        // Each layout group is removed and rewritten at every start, so edits and extra windowN
        // entries from earlier runs vanish. For example, "layout6/window2/positionX" becomes
        // "0.666600".
        settings.remove(key);
        for (std::size_t k = 0; k < tiles.size(); ++k) {
            const QString window = key + QStringLiteral("/window%1/").arg(k);
            settings.setValue(window + QStringLiteral("positionX"), QString::fromStdString(tiles[k].positionX));
            settings.setValue(window + QStringLiteral("positionY"), QString::fromStdString(tiles[k].positionY));
            settings.setValue(window + QStringLiteral("sizeW"), QString::fromStdString(tiles[k].sizeW));
            settings.setValue(window + QStringLiteral("sizeH"), QString::fromStdString(tiles[k].sizeH));
        }
    }
}
