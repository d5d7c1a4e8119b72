#pragma once

#include <QLoggingCategory>
#include <QString>

// One line of the program's own log, tagged by the caller, e.g.
// "[KLExportMediaManager]  notifySetupWriterFail", written through the Qt
// logging category of its layer and area (ServiceLog.h, MediaLog.h, UiLog.h),
// so that QT_LOGGING_RULES chooses what reaches standard error. Lines made for
// every request, poll, command or picture are debug lines, off unless switched
// on; warnings (something failed) are always on.
// Never pass a password, a session id or a URL that carries either.
void KLLog(const QLoggingCategory &category, QtMsgType type, const QString &line);
inline void KLLogDebug(const QLoggingCategory &category, const QString &line)
{
    KLLog(category, QtDebugMsg, line);
}
inline void KLLogInfo(const QLoggingCategory &category, const QString &line)
{
    KLLog(category, QtInfoMsg, line);
}
inline void KLLogWarning(const QLoggingCategory &category, const QString &line)
{
    KLLog(category, QtWarningMsg, line);
}

// Tests capture the lines instead of reading standard error: a sink receives
// every line, whatever its level and whether its category is switched on.
using KLLogSink = void (*)(const QString &line);
void KLSetLogSink(KLLogSink sink);
