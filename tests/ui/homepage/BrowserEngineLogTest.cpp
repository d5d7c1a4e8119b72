// The browser engine's own lines stay quiet unless the browser's debug lines
// are switched on.
#include "ui/homepage/BrowserEngineLog.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace wp::test {
namespace {

// Qt WebEngine reads extra engine flags from this environment variable.
constexpr char flagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

TEST(BrowserEngineLog, QuietFlagsKeepWhatTheUserGaveTheEngine)
{
    const QStringList plain{QStringLiteral("watchpost")};
    const QStringList engineArguments{QStringLiteral("watchpost"), QStringLiteral("--webEngineArgs"),
                                      QStringLiteral("--remote-debugging-port=9222"),
                                      QStringLiteral("--user-agent=Cam Viewer")};
    // environment empty (std::nullopt) means the variable is unset, while an empty QByteArray
    // means it is set but empty; both cases give just "--log-level=3". The program's own arguments
    // are ignored, and only those after --webEngineArgs are passed on, quoted when they hold a
    // space. A set variable wins over those arguments. An explicit log level or logging flag stops
    // --log-level=3 from being added.
    const struct {
        const char *what;
        std::optional<QByteArray> environment;
        QStringList arguments;
        QByteArray flags;
    } cases[] = {
        {"nothing given", std::nullopt, plain, "--log-level=3"},
        {"an empty variable", QByteArray(), plain, "--log-level=3"},
        {"the program's own arguments", std::nullopt, {"watchpost", "--verbose"}, "--log-level=3"},
        {"flags in the variable", "--remote-debugging-port=9222", plain, "--remote-debugging-port=9222 --log-level=3"},
        {"flags after --webEngineArgs", std::nullopt, engineArguments,
         "--remote-debugging-port=9222 \"--user-agent=Cam Viewer\" --log-level=3"},
        {"the variable before the arguments, as the engine reads them", "--disable-gpu", engineArguments,
         "--disable-gpu --log-level=3"},
        {"a log level chosen", "--log-level=0", plain, "--log-level=0"},
        {"logging chosen", "--enable-logging=stderr --v=1", plain, "--enable-logging=stderr --v=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BrowserEngineLog::quietChromiumFlags(c.environment, c.arguments), c.flags) << c.what;
}

TEST(BrowserEngineLog, TheBrowsersDebugLinesLeaveTheEngineAsItIs)
{
    const QLoggingCategory banner("qt.webenginecontext");
    const QByteArray before = qgetenv(flagsVariable);
    // The variable's value and whether it was set are both saved, so the end of the test can
    // restore either case exactly.
    const bool wasSet = qEnvironmentVariableIsSet(flagsVariable);

    qunsetenv(flagsVariable);
    // With the browser's debug category on, quietUnlessAsked must leave the variable unset and the
    // banner's info lines on.
    QLoggingCategory::setFilterRules(QStringLiteral("watchpost.ui.browser.debug=true"));
    BrowserEngineLog::quietUnlessAsked({QStringLiteral("watchpost")});
    EXPECT_FALSE(qEnvironmentVariableIsSet(flagsVariable));
    EXPECT_TRUE(banner.isInfoEnabled());

    QLoggingCategory::setFilterRules(QString());
    // With no filter rules, the quiet flag is set and the banner's info lines are turned off.
    BrowserEngineLog::quietUnlessAsked({QStringLiteral("watchpost")});
    EXPECT_EQ(qgetenv(flagsVariable), "--log-level=3");
    EXPECT_FALSE(banner.isInfoEnabled());
    EXPECT_TRUE(banner.isWarningEnabled()) << "the engine's warnings still show";

    // Clears the filter rules and puts the variable back as it was, so later tests see the
    // environment unchanged.
    QLoggingCategory::setFilterRules(QString());
    if (wasSet)
        qputenv(flagsVariable, before);
    else
        qunsetenv(flagsVariable);
}

} // namespace
} // namespace wp::test
