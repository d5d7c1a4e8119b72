/*
 * Defines the media log categories, each enabled from info upwards by default, so debug lines need
 * a logging rule to appear.
 */
#include "media/log/MediaLog.h"

Q_LOGGING_CATEGORY(wpMediaCodec, "watchpost.media.codec", QtInfoMsg)
Q_LOGGING_CATEGORY(wpMediaPlayback, "watchpost.media.playback", QtInfoMsg)
Q_LOGGING_CATEGORY(wpMediaExport, "watchpost.media.export", QtInfoMsg)
Q_LOGGING_CATEGORY(wpMediaThumbnails, "watchpost.media.thumbnails", QtInfoMsg)
Q_LOGGING_CATEGORY(wpMediaFfmpeg, "watchpost.media.ffmpeg", QtInfoMsg)
