// wp-probe thumbnails: makes the timeline thumbnails of a time range of one
// channel through the data service's grabber, as a range session asks for
// them, and prints the files written.
#include "ProbeCommand.h"
#include "ProbeSession.h"

#include "service/records/KLNVRServer.h"
#include "media/snapshot/KLDataServiceThumbnails.h"
#include "media/snapshot/KLSnapshotCommandGenerator.h"
#include "media/snapshot/PlaybackThumbnailFile.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstdio>

namespace {

// The session manager asks for this many.
constexpr int kDefaultCount = 48;

// Returns 2 when the options are invalid, the login's own status when it is nonzero, 1 when no
// grabber starts, on time-out or when no file was found, and 0 otherwise; finished files are found
// by rebuilding the generator's names rather than by anything the grabber reports.
int runThumbnails(const ProbeOptions &options)
{
    bool channelOk = false;
    const qint64 channel = options.value(QStringLiteral("channel")).toLongLong(&channelOk);
    const QDateTime from = QDateTime::fromString(options.value(QStringLiteral("from")), Qt::ISODate);
    const QDateTime to = QDateTime::fromString(options.value(QStringLiteral("to")), Qt::ISODate);
    // The default of 48 applies only when --count is absent or empty; a value that does not parse
    // as an integer clears countOk and is rejected below.
    int count = kDefaultCount;
    bool countOk = true;
    if (!options.value(QStringLiteral("count")).isEmpty())
        count = options.value(QStringLiteral("count")).toInt(&countOk);
    if (!channelOk || channel < 0 || !from.isValid() || !to.isValid() || !countOk) {
        ProbeSession::printError(QStringLiteral(
            "wp-probe thumbnails: needs --channel (from 0), --from and --to (ISO 8601), optional --count N"));
        return 2;
    }
    ProbeSession session(options);
    if (const int status = session.login())
        return status;

    const auto server = session.server();
    // The lookup ignores both of its arguments and always hands back the one logged-in server.
    KLDataServiceThumbnails thumbnails([server](const QString &, qint64) { return server; });
    // Taken before the query starts, so that files written by this pass are newer than it.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    thumbnails.queryPlaybackSnapshotforServer(server->mIPAdderss(), server->mPort(), quint64(channel), QString(),
                                              from, to, count);
    // If no snapshot manager exists right after the query, the grabber never started, and waiting
    // would only run into the time-out.
    if (!thumbnails.hasSnapshotManager()) {
        ProbeSession::printError(QStringLiteral("wp-probe thumbnails: no grabber could be started"));
        return 1;
    }
    // runUntil gives false on its time-out; the pass counts as done once the thumbnails object has
    // dropped its snapshot manager.
    if (!session.runUntil([&] { return !thumbnails.hasSnapshotManager(); })) {
        ProbeSession::printError(QStringLiteral("wp-probe thumbnails: timed out"));
        return 1;
    }

    // The files of this pass: the generator's names, written since it began.
    KLSnapshotCommandGenerator names(server->mIPAdderss(), server->mPort(), quint64(channel), count, from, to);
    QStringList printed;
    int written = 0;
    // Each true return moves the generator to its next time, whose file name getFileName() then
    // gives.
    while (names.getSeekgTimeStamp()) {
        const QString path = PlaybackThumbnailFile::path(names.getFileName());
        const QFileInfo file(path);
        // Skips repeated names, missing files and files older than one second before the start;
        // for a start of 08:00:05, a file stamped 08:00:04.5 is kept and one from 08:00:03 is
        // skipped.
        if (printed.contains(path) || !file.exists() || file.lastModified().toUTC() < started.addSecs(-1))
            continue;
        printed << path;
        ++written;
        std::printf("%s\n", qPrintable(path));
    }
    std::printf("thumbnails %d\n", written);
    // Status 1 also covers a pass that ran to the end but left no file newer than the start.
    return written > 0 ? 0 : 1;
}

const ProbeCommandRegistrar thumbnailsRegistrar({QStringLiteral("thumbnails"), QStringLiteral(R"(thumbnails --channel C --from T --to T [--count N]
  Makes the timeline thumbnails of channel C (from 0) between the two times
  (ISO 8601, e.g. 2026-12-01T08:00:00Z): N pictures (default 48) at evenly
  spaced times over their own playback session, saved as PNG files in the
  application's cache folder. Prints each file written and "thumbnails N";
  exits 0 when at least one was written.)"),
                                       runThumbnails});

} // namespace
