// wp-probe export: exports a time range of one channel into an MPEG-4 file
// through the export manager, as the main window does.
#include "ProbeCommand.h"
#include "ProbeSession.h"

#include "media/export/ExportWriterWorker.h"
#include "media/export/KLExportMediaManager.h"
#include "media/export/KLExportMediaManagerDelegate.h"

#include <QDateTime>

#include <chrono>
#include <cstdio>

namespace {

class ExportProgress : public KLExportMediaManagerDelegate {
public:
    // A session that opens after the command gave up is not started, only closed.
    void notifyReadyForExportMedia(KLExportMediaManager &manager) override
    {
        ready = true;
        if (!givenUp)
            manager.startExportMedia();
    }
    void notifyExportMediaFinished(KLExportMediaManager &) override { finished = true; }
    void notifyExportMediaManagerClose(KLExportMediaManager &) override {}
    void report(ExportReportCode code, KLExportMediaManager &) override
    {
        std::printf("report %d\n", int(code));
        if (code == ExportReportCode::SessionError || code == ExportReportCode::SetupWriterFail)
            failed = true;
    }
    void notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &) override
    {
        std::printf("progress %lld\n", static_cast<long long>(percent));
        std::fflush(stdout);
    }

    bool ready = false;
    bool givenUp = false;
    bool finished = false;
    bool failed = false;
};

QDateTime parseTime(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

int runExport(const ProbeOptions &options)
{
    bool ok = false;
    const qint64 channel = options.value(QStringLiteral("channel")).toLongLong(&ok);
    const QDateTime from = parseTime(options.value(QStringLiteral("from")));
    const QDateTime to = parseTime(options.value(QStringLiteral("to")));
    const QString out = options.value(QStringLiteral("out"));
    if (!ok || channel < 0 || !from.isValid() || !to.isValid() || out.isEmpty()) {
        ProbeSession::printError(QStringLiteral(
            "wp-probe export: needs --channel (from 0), --from and --to (ISO 8601) and --out FILE.mp4"));
        return 64;
    }
    ProbeSession session(options);
    if (const int status = session.login())
        return status;
    ExportProgress progress;
    // The writer's worker finishes or discards the movie after the manager
    // has gone: the command ends only once the file is as it reports.
    struct WaitForTheMovie {
        ~WaitForTheMovie() { ExportWriterWorker::waitForAll(std::chrono::seconds(60)); }
    } waitForTheMovie;
    KLExportMediaManager manager(session.server(), quint64(channel), from, to, options.flag(QStringLiteral("alarm")),
                                 out);
    manager.setDelegate(&progress);
    // However the export ends, the session it opened is closed before the
    // command exits, even when the time-out has passed.
    const auto closeAndExit = [&](int status) {
        session.runUntilCleanedUp([&] { return progress.ready || progress.failed; });
        // Not every failure closes the session (a movie file that cannot be set up does not).
        if (status != 0)
            manager.cancelExportMedia();
        session.runUntilCleanedUp([&] { return !manager.holdsSession(); });
        return status;
    };
    manager.prepareManager();
    if (!session.runUntil([&] { return progress.finished || progress.failed; })) {
        ProbeSession::printError(QStringLiteral("wp-probe export: no end of the export within %1 s")
                                     .arg(options.timeoutSeconds));
        progress.givenUp = true;
        return closeAndExit(2);
    }
    if (progress.failed)
        return closeAndExit(1);
    std::printf("frames %d\n", manager.exportedFrameCount());
    return closeAndExit(0);
}

const ProbeCommandRegistrar exportRegistrar({QStringLiteral("export"), QStringLiteral(R"(export --channel C --from T --to T --out F.mp4 [--alarm]
  Exports the recordings of channel C (from 0) between the two times
  (ISO 8601, e.g. 2026-12-01T08:00:00Z) into an MPEG-4 file (H.264, AAC when
  the channel has sound); --alarm: alarm recordings only. Prints
  "progress N" as the export goes, "report N" for each report code and
  "frames N" at the end; exits 0 when the file is complete, 1 when the
  export failed, 2 when it did not end within the time-out (the file at F,
  if any, is then left as it was). Every way out closes the session it
  opened.)"),
                                       runExport});

} // namespace
