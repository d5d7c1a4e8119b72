#pragma once

#include <QString>

// One plain line to the process log (standard error), tagged by the caller,
// e.g. "[KLExportMediaManager]  notifySetupWriterFail". There are no levels.
// Never pass a password, a session id or a URL that carries credentials.
void KLLog(const QString &line);

// Tests capture the lines instead of reading standard error.
using KLLogSink = void (*)(const QString &line);
void KLSetLogSink(KLLogSink sink);
