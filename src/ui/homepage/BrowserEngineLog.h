#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// What the browser engine of the camera home pages prints: the banner Qt
// writes as the engine starts (category "qt.webenginecontext", info) and
// Chromium's own error lines on standard error, which a user cannot act on
// (a GPU context it retries, for one). Both stay quiet, as the program's own
// debug lines do, unless QT_LOGGING_RULES switches on the debug lines of
// "watchpost.ui.browser"; the engine's warnings and fatal errors still show.
// Main thread, before the first home page starts the engine, which reads
// its flags once.
class BrowserEngineLog {
public:
    // `arguments`: the program's, from which the engine takes its flags
    // (those after --webEngineArgs) when QTWEBENGINE_CHROMIUM_FLAGS is unset.
    static void quietUnlessAsked(const QStringList &arguments);

    // The engine's flags as the user gave them (`environment`, else the
    // arguments after --webEngineArgs), with Chromium's log limited to fatal
    // errors unless they choose its logging themselves.
    static QByteArray quietChromiumFlags(const std::optional<QByteArray> &environment, const QStringList &arguments);
};
