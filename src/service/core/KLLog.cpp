/*
 * Sends each log line to a test sink when one is set, and otherwise to Qt's logger under the
 * line's category and level.
 */
#include "service/core/KLLog.h"

#include <atomic>

namespace {
std::atomic<KLLogSink> g_sink{nullptr};
}

void KLLog(const QLoggingCategory &category, QtMsgType type, const QString &line)
{
    // A sink takes every line, ignoring the category filter.
    if (KLLogSink sink = g_sink.load()) {
        sink(line);
        return;
    }
    if (!category.isEnabled(type))
        return;
    const QByteArray bytes = line.toUtf8();
    const QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtDebugMsg: logger.debug("%s", bytes.constData()); break;
    case QtInfoMsg: logger.info("%s", bytes.constData()); break;
    case QtWarningMsg: logger.warning("%s", bytes.constData()); break;
    // Fatal lines go out as critical, so logging never aborts the program.
    case QtCriticalMsg:
    case QtFatalMsg: logger.critical("%s", bytes.constData()); break;
    }
}

void KLSetLogSink(KLLogSink sink) { g_sink.store(sink); }
