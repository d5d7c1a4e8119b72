#pragma once

// What the targets for server replies share: a failed invariant stops the
// run, logging and main-thread work stay out of the way, and a server with a
// number of channels to read a reply into.
#include "service/core/KLLog.h"
#include "service/core/MainThread.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#define FUZZ_CHECK(condition) ((condition) ? void(0) : fuzz::failed(#condition, __FILE__, __LINE__))

namespace fuzz {

// Says which invariant failed before the run stops on it.
inline void failed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

// Logging every reply would be most of the run's time.
inline void quietLog()
{
    static const bool silenced = [] {
        KLSetLogSink([](const QString &) {});
        return true;
    }();
    (void)silenced;
}

// Runs (and so frees) what the parsers posted to the main thread.
inline void runPostedWork()
{
    wp::MainThread::drain();
}

// A server with channels of sort orders 0 to count - 1.
inline std::shared_ptr<KLNVRServer> serverWithChannels(int count)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 80, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("pass"));
    for (int i = 0; i < count; ++i)
        server->addChannel(std::make_shared<KLNVRChannel>(QStringLiteral("Camera %1").arg(i + 1), i, server));
    return server;
}

// How the client reads a number out of reply text (blanks, a sign, digits;
// clamped to 64 bits), written apart from the client's own reader so that
// the two can be compared.
inline qint64 referenceInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    __int128 value = 0;
    const __int128 limit = __int128(std::numeric_limits<qint64>::max()) + 1;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - '0'));
    if (negative)
        return qint64(-value);
    return qint64(std::min(value, limit - 1));
}

// The reply bytes after `skip` bytes of settings.
inline QByteArray replyAfter(const std::uint8_t *data, std::size_t size, std::size_t skip)
{
    return size > skip ? QByteArray(reinterpret_cast<const char *>(data + skip), qsizetype(size - skip)) : QByteArray();
}

} // namespace fuzz
