#pragma once

#include <QLoggingCategory>

// The media layer's log categories (service/core/KLLog.h). Debug lines are
// off unless QT_LOGGING_RULES switches them on, e.g. "watchpost.media.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(wpMediaCodec)      // "watchpost.media.codec": decoders
Q_DECLARE_LOGGING_CATEGORY(wpMediaPlayback)   // "watchpost.media.playback": sessions, commands, playback streams
Q_DECLARE_LOGGING_CATEGORY(wpMediaExport)     // "watchpost.media.export": the export and its movie writer
Q_DECLARE_LOGGING_CATEGORY(wpMediaThumbnails) // "watchpost.media.thumbnails": timeline thumbnails and snapshot files
Q_DECLARE_LOGGING_CATEGORY(wpMediaFfmpeg)     // "watchpost.media.ffmpeg": FFmpeg's own lines (LibavLog.h)
