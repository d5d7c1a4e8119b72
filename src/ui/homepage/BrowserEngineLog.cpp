#include "ui/homepage/BrowserEngineLog.h"

#include "ui/common/UiLog.h"

#include <QLoggingCategory>

namespace {

constexpr char chromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The engine splits its flags at spaces outside double quotes.
QByteArray quoted(const QString &argument)
{
    const QByteArray bytes = argument.toLocal8Bit();
    return bytes.contains(' ') ? '"' + bytes + '"' : bytes;
}

} // namespace

QByteArray BrowserEngineLog::quietChromiumFlags(const std::optional<QByteArray> &environment,
                                                const QStringList &arguments)
{
    QByteArray flags;
    if (environment) {
        flags = environment->trimmed();
    } else {
        const qsizetype marker = arguments.indexOf(QStringLiteral("--webEngineArgs"));
        QList<QByteArray> given;
        for (qsizetype i = marker + 1; marker >= 0 && i < arguments.size(); ++i)
            given << quoted(arguments[i]);
        flags = given.join(' ');
    }
    if (flags.contains("--log-level") || flags.contains("--enable-logging"))
        return flags;
    // Chromium prints its errors whatever its log's destination; 3 lets only
    // the fatal ones through.
    return (flags + " --log-level=3").trimmed();
}

void BrowserEngineLog::quietUnlessAsked(const QStringList &arguments)
{
    if (wpUiBrowser().isDebugEnabled())
        return;
    const std::optional<QByteArray> environment =
        qEnvironmentVariableIsSet(chromiumFlagsVariable) ? std::optional(qgetenv(chromiumFlagsVariable)) : std::nullopt;
    // Once set, the engine reads its flags from here and no longer from the arguments.
    qputenv(chromiumFlagsVariable, quietChromiumFlags(environment, arguments));
    // QT_LOGGING_RULES is read after these rules and can still switch the banner on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}
