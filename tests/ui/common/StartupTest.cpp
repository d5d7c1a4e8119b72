/*
 * Tests startup: the tile geometry table from buildTileGeometryTable, the defaults
 * Watchpost_V2AppDelegate::initUserDefault writes into a QSettings, a launch that opens the login
 * window under a hidden screen-sized parent, LastWindowQuitRule ending the program only when no
 * window is visible, and the process-wide names and services installProductServices puts in place.
 * kTileGeometry is the one expected table, shared by the table and settings tests. Several tests
 * change application-wide state and put it back at the end, so later tests start from Qt's
 * defaults.
 */
#include "EventLoop.h"
#include "service/dataservice/KLURLOpener.h"
#include "media/playback/KLPlaybackThumbnailRequester.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "ui/startup/LastWindowQuitRule.h"
#include "ui/startup/TileGeometryTable.h"
#include "ui/startup/Watchpost_V2AppDelegate.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One expected tile, compared as text, so the six-decimal formatting matters and not just the
// numbers.
struct Entry {
    const char *layout;
    int window;
    const char *values; // positionX positionY sizeW sizeH
};

// Every tile of every layout, as the main window reads them.
const Entry kTileGeometry[] = {
        {"layout1", 0, "0.000000 0.000000 1.000000 1.000000"},
        {"layout4", 0, "0.000000 0.500000 0.500000 0.500000"},
        {"layout4", 1, "0.500000 0.500000 0.500000 0.500000"},
        {"layout4", 2, "0.000000 0.000000 0.500000 0.500000"},
        {"layout4", 3, "0.500000 0.000000 0.500000 0.500000"},
        {"layout6", 0, "0.000000 0.333300 0.666600 0.666600"},
        {"layout6", 1, "0.666600 0.666600 0.333300 0.333300"},
        {"layout6", 2, "0.666600 0.333300 0.333300 0.333300"},
        {"layout6", 3, "0.000000 0.000000 0.333300 0.333300"},
        {"layout6", 4, "0.333300 0.000000 0.333300 0.333300"},
        {"layout6", 5, "0.666600 0.000000 0.333300 0.333300"},
        {"layout8", 0, "0.000000 0.250000 0.750000 0.750000"},
        {"layout8", 1, "0.750000 0.750000 0.250000 0.250000"},
        {"layout8", 2, "0.750000 0.500000 0.250000 0.250000"},
        {"layout8", 3, "0.750000 0.250000 0.250000 0.250000"},
        {"layout8", 4, "0.000000 0.000000 0.250000 0.250000"},
        {"layout8", 5, "0.250000 0.000000 0.250000 0.250000"},
        {"layout8", 6, "0.500000 0.000000 0.250000 0.250000"},
        {"layout8", 7, "0.750000 0.000000 0.250000 0.250000"},
        {"layout9", 0, "0.000000 0.666600 0.333300 0.333300"},
        {"layout9", 1, "0.333300 0.666600 0.333300 0.333300"},
        {"layout9", 2, "0.666600 0.666600 0.333300 0.333300"},
        {"layout9", 3, "0.000000 0.333300 0.333300 0.333300"},
        {"layout9", 4, "0.333300 0.333300 0.333300 0.333300"},
        {"layout9", 5, "0.666600 0.333300 0.333300 0.333300"},
        {"layout9", 6, "0.000000 0.000000 0.333300 0.333300"},
        {"layout9", 7, "0.333300 0.000000 0.333300 0.333300"},
        {"layout9", 8, "0.666600 0.000000 0.333300 0.333300"},
        {"layout10", 0, "0.000000 0.500000 0.500000 0.500000"},
        {"layout10", 1, "0.500000 0.500000 0.500000 0.500000"},
        {"layout10", 2, "0.000000 0.250000 0.250000 0.250000"},
        {"layout10", 3, "0.250000 0.250000 0.250000 0.250000"},
        {"layout10", 4, "0.500000 0.250000 0.250000 0.250000"},
        {"layout10", 5, "0.750000 0.250000 0.250000 0.250000"},
        {"layout10", 6, "0.000000 0.000000 0.250000 0.250000"},
        {"layout10", 7, "0.250000 0.000000 0.250000 0.250000"},
        {"layout10", 8, "0.500000 0.000000 0.250000 0.250000"},
        {"layout10", 9, "0.750000 0.000000 0.250000 0.250000"},
        {"layout12", 0, "0.000000 0.666600 0.250000 0.333300"},
        {"layout12", 1, "0.250000 0.666600 0.250000 0.333300"},
        {"layout12", 2, "0.500000 0.666600 0.250000 0.333300"},
        {"layout12", 3, "0.750000 0.666600 0.250000 0.333300"},
        {"layout12", 4, "0.000000 0.333300 0.250000 0.333300"},
        {"layout12", 5, "0.250000 0.333300 0.250000 0.333300"},
        {"layout12", 6, "0.500000 0.333300 0.250000 0.333300"},
        {"layout12", 7, "0.750000 0.333300 0.250000 0.333300"},
        {"layout12", 8, "0.000000 0.000000 0.250000 0.333300"},
        {"layout12", 9, "0.250000 0.000000 0.250000 0.333300"},
        {"layout12", 10, "0.500000 0.000000 0.250000 0.333300"},
        {"layout12", 11, "0.750000 0.000000 0.250000 0.333300"},
        {"layout16", 0, "0.000000 0.750000 0.250000 0.250000"},
        {"layout16", 1, "0.250000 0.750000 0.250000 0.250000"},
        {"layout16", 2, "0.500000 0.750000 0.250000 0.250000"},
        {"layout16", 3, "0.750000 0.750000 0.250000 0.250000"},
        {"layout16", 4, "0.000000 0.500000 0.250000 0.250000"},
        {"layout16", 5, "0.250000 0.500000 0.250000 0.250000"},
        {"layout16", 6, "0.500000 0.500000 0.250000 0.250000"},
        {"layout16", 7, "0.750000 0.500000 0.250000 0.250000"},
        {"layout16", 8, "0.000000 0.250000 0.250000 0.250000"},
        {"layout16", 9, "0.250000 0.250000 0.250000 0.250000"},
        {"layout16", 10, "0.500000 0.250000 0.250000 0.250000"},
        {"layout16", 11, "0.750000 0.250000 0.250000 0.250000"},
        {"layout16", 12, "0.000000 0.000000 0.250000 0.250000"},
        {"layout16", 13, "0.250000 0.000000 0.250000 0.250000"},
        {"layout16", 14, "0.500000 0.000000 0.250000 0.250000"},
        {"layout16", 15, "0.750000 0.000000 0.250000 0.250000"},
};

// Reads one tile back from the keys under "<layout>/window<n>/" and joins its four values with
// single spaces, giving the form of Entry::values. For example, layout4 window 1 reads
// layout4/window1/positionX through sizeH, giving "0.500000 0.500000 0.500000 0.500000".
QString stored(QSettings &settings, const Entry &e)
{
    const QString window = QStringLiteral("%1/window%2/").arg(QLatin1String(e.layout)).arg(e.window);
    QStringList values;
    for (const char *key : {"positionX", "positionY", "sizeW", "sizeH"})
        values << settings.value(window + QLatin1String(key)).toString();
    return values.join(QLatin1Char(' '));
}

} // namespace

TEST(TileGeometryTable, HoldsEveryTileOfEveryLayoutAsText)
{
    const auto table = wp::ui::buildTileGeometryTable();
    // Eight layouts in all: 1, 4, 6, 8, 9, 10, 12 and 16 tiles.
    ASSERT_EQ(table.size(), 8u);
    std::size_t entries = 0;
    for (const auto &[layout, tiles] : table)
        entries += tiles.size();
    // 1+4+6+8+9+10+12+16 = 66 tiles; an equal total rules out extra tiles that the lookups below
    // would not notice.
    EXPECT_EQ(entries, std::size(kTileGeometry));
    for (const Entry &e : kTileGeometry) {
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const auto &layout) { return layout.first == e.layout; });
        ASSERT_NE(found, table.end()) << e.layout;
        // Asserted before indexing, so a missing window stops the test instead of reading past the
        // end of the tile list.
        ASSERT_LT(std::size_t(e.window), found->second.size()) << e.layout;
        const auto &t = found->second[std::size_t(e.window)];
        // Each field is joined as text, so layout6 window 0 must read exactly "0.000000 0.333300
        // 0.666600 0.666600".
        EXPECT_EQ(t.positionX + ' ' + t.positionY + ' ' + t.sizeW + ' ' + t.sizeH, e.values)
            << e.layout << " window" << e.window;
    }
    // Keys in the order they are stored.
    std::vector<std::string> keys;
    for (const auto &layout : table)
        keys.push_back(layout.first);
    // A table sorted by name would put "layout10" before "layout4"; this order follows the tile
    // counts, so the table keeps the order it was built in.
    EXPECT_EQ(keys, (std::vector<std::string>{"layout1", "layout4", "layout6", "layout8", "layout9", "layout10",
                                              "layout12", "layout16"}));
}

TEST(UserDefaults, FirstLaunchWritesTheLoginKeysAndEveryLaunchTheTable)
{
    QTemporaryDir dir;
    // An INI file in a temporary directory keeps the real user settings untouched and is removed
    // together with the directory.
    QSettings settings(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);

    Watchpost_V2AppDelegate::initUserDefault(settings);
    // On the first launch both remember flags are on, every login text is empty and SSL is off.
    EXPECT_EQ(settings.value("remember_ip").toBool(), true);
    EXPECT_EQ(settings.value("server_ip").toString(), QString());
    EXPECT_EQ(settings.value("server_port").toString(), QString());
    EXPECT_EQ(settings.value("remember_login").toBool(), true);
    EXPECT_EQ(settings.value("login_name").toString(), QString());
    EXPECT_EQ(settings.value("login_password").toString(), QString());
    EXPECT_EQ(settings.value("ssl_login").toBool(), false);
    for (const Entry &e : kTileGeometry)
        EXPECT_EQ(stored(settings, e), QLatin1String(e.values)) << e.layout << " window" << e.window;

    // A later launch leaves the login keys as the login window wrote them,
    // and puts a hand-edited tile entry back.
    settings.setValue("server_ip", "192.0.2.9");
    settings.setValue("ssl_login", true);
    settings.setValue("layout4/window0/sizeW", "0.9");
    // layout4 has only windows 0 to 3, so window7 is a stray key; the next launch restores window0
    // and removes the stray key as well.
    settings.setValue("layout4/window7/sizeW", "0.1"); // a stray tile of the layout goes too
    Watchpost_V2AppDelegate::initUserDefault(settings);
    EXPECT_EQ(settings.value("server_ip").toString(), QStringLiteral("192.0.2.9"));
    EXPECT_EQ(settings.value("ssl_login").toBool(), true);
    EXPECT_EQ(settings.value("layout4/window0/sizeW").toString(), QStringLiteral("0.500000"));
    EXPECT_FALSE(settings.contains("layout4/window7/sizeW"));

    // "remember_ip" alone marks a launch that is not the first: the others stay missing.
    for (const char *key : {"server_ip", "server_port", "remember_login", "login_name", "login_password", "ssl_login"})
        settings.remove(QLatin1String(key));
    Watchpost_V2AppDelegate::initUserDefault(settings);
    EXPECT_FALSE(settings.contains("server_ip"));
    EXPECT_FALSE(settings.contains("ssl_login"));
}

TEST(StartUp, OpensTheLoginWindowAsAChildOfAnInvisibleParentWindow)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    QWidget *parentSeen = nullptr;
    QPointer<QWidget> login;
    {
        // The delegate gets a factory for the login window and the settings to use; the factory is
        // handed the parent window it should live under.
        Watchpost_V2AppDelegate delegate(
            [&](QWidget *parentWindow) {
                parentSeen = parentWindow;
                login = new QWidget(parentWindow, Qt::Window);
                return login.data();
            },
            &settings);
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(login);
        EXPECT_EQ(parentSeen, delegate.parentWindow());
        EXPECT_EQ(login->parentWidget(), delegate.parentWindow());
        EXPECT_TRUE(login->isWindow());
        EXPECT_TRUE(login->isVisible());
        // The parent is never shown, but it spans the primary screen, as the next check confirms.
        EXPECT_FALSE(delegate.parentWindow()->isVisible());
        EXPECT_EQ(delegate.parentWindow()->geometry(), QGuiApplication::primaryScreen()->geometry());
        EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
        // The launch also writes the defaults; the last tile of the largest layout is one sign of
        // that.
        EXPECT_TRUE(settings.contains("layout16/window15/positionX"));
        login->hide(); // nothing else is on screen: the quit rule would end the program
        // Discards posted timer events so nothing left by the hide is handled after this test.
        QCoreApplication::removePostedEvents(nullptr, QEvent::Timer);
    }
    // Leaving the scope destroys the delegate and its parent window; the QPointer turning null
    // shows that the login window went with it as a child.
    EXPECT_FALSE(login) << "the parent window takes its children along";
    // Restores Qt's default quit behaviour in case the launch changed it, so later tests are
    // unaffected.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

TEST(StartUp, TheProgramEndsOnlyWhenNoWindowIsLeftVisible)
{
    int quits = 0;
    // The callback counts quits instead of ending the program.
    LastWindowQuitRule rule([&] { ++quits; });
    QWidget login, mainWindow;
    login.show();

    // Login success: the login window closes before the main window shows.
    // The rule looks once the events of the moment have run, on a zero
    // timer; one started after it fires after it.
    login.close();
    // No window is visible between the close and the show, yet there is no quit, because the rule
    // looks only after both have run.
    mainWindow.show();
    // Runs the loop until the zero-delay timers due now have fired, which includes the rule's
    // check.
    ASSERT_TRUE(wp::test::spinUntilTimersDue(0ms));
    EXPECT_EQ(quits, 0);

    // Logout: the main window closes, a new login window opens.
    mainWindow.close();
    login.show();
    ASSERT_TRUE(wp::test::spinUntilTimersDue(0ms));
    EXPECT_EQ(quits, 0);

    login.close();
    // Only now is nothing visible; the quit may take up to two seconds to come.
    ASSERT_TRUE(wp::test::spinUntil([&] { return quits > 0; }, 2s));
    // A further pass shows that the rule quits once and does not fire again on later checks.
    ASSERT_TRUE(wp::test::spinUntilTimersDue(0ms));
    EXPECT_EQ(quits, 1);
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

TEST(StartUp, InstallsWhatTheLibrariesExpectOfTheProduct)
{
    // Cleared first so that the value checked below comes from installProductServices alone.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    Watchpost_V2AppDelegate::installProductServices();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Watchpost"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Watchpost"));
    EXPECT_NE(KLURLOpener::shared(), nullptr);
    // The thumbnail requester installed must be the data-service one, not merely any requester.
    EXPECT_NE(std::dynamic_pointer_cast<KLDataServiceThumbnails>(KLPlaybackThumbnailRequester::shared()), nullptr);
    // The browser engine of the camera home pages starts quiet.
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--log-level=3");
    // The engine's informational banner category is switched off as part of starting quiet.
    EXPECT_FALSE(QLoggingCategory("qt.webenginecontext").isInfoEnabled());
    // Undoes each process-wide install so later tests start without these services, filter rules
    // or flags.
    KLPlaybackThumbnailRequester::install(nullptr);
    KLURLOpener::setShared(nullptr);
    QLoggingCategory::setFilterRules(QString());
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
