#include "media/log/LibavLog.h"

#include "media/log/MediaLog.h"
#include "service/core/KLLog.h"

#include <QByteArray>
#include <QString>

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

void libavLine(void *avClass, int level, const char *format, va_list args)
{
    if (level > AV_LOG_INFO)
        return;
    // FFmpeg hands a line over in pieces, each thread its own; the prefix
    // ("[libx264 @ 0x...] ") goes in front of a line's first piece only.
    thread_local int printPrefix = 1;
    thread_local QByteArray pending;
    char piece[1024];
    av_log_format_line2(avClass, level, format, args, piece, int(sizeof piece), &printPrefix);
    pending += piece;
    if (!pending.endsWith('\n'))
        return;
    pending.chop(1);
    if (!pending.trimmed().isEmpty())
        KLLog(wpMediaFfmpeg(), level <= AV_LOG_ERROR ? QtWarningMsg : QtDebugMsg, QString::fromUtf8(pending));
    pending.clear();
}

} // namespace

namespace wp::media {

void routeLibavLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(libavLine); });
}

} // namespace wp::media
