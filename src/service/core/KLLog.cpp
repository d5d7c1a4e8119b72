#include "service/core/KLLog.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<KLLogSink> g_sink{nullptr};
}

void KLLog(const QString &line)
{
    if (KLLogSink sink = g_sink.load()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

void KLSetLogSink(KLLogSink sink) { g_sink.store(sink); }
