// wp-probe mrec: starts or stops manual recording of a channel.
#include "ProbeCommand.h"
#include "ProbeSession.h"

#include "service/dataservice/KLDataService.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Validates the arguments, logs in, sends the manual-recording command, waits past the server's
// delayed status read, and prints the status the channel record then holds.
int runMrec(const ProbeOptions &options)
{
    bool channelOk = false, actionOk = false;
    const int channel = options.value(QStringLiteral("channel")).toInt(&channelOk);
    const int action = options.value(QStringLiteral("action")).toInt(&actionOk);
    // The action must be exactly 0 or 1; any other value is a usage error.
    if (!channelOk || channel < 0 || !actionOk || (action != 0 && action != 1)) {
        ProbeSession::printError(
            QStringLiteral("wp-probe mrec: needs --channel (from 0) and --action (1 starts, 0 stops)"));
        return 64;
    }

    ProbeSession session(options);
    if (const int status = session.login())
        return status;
    const std::shared_ptr<KLNVRChannel> record = session.server()->channelAt(channel);
    // An index the server lacks is a usage error (64), and no command is sent.
    if (!record) {
        ProbeSession::printError(QStringLiteral("wp-probe mrec: the server has no channel %1").arg(channel));
        return 64;
    }
    KLDataService::sharedInstance().requestMrecControl(session.server(), channel, action);
    // The status is read again a while after the command; its answer is what counts.
    session.runFor(qint64(wp::KLTimings::current().mrecStatusDelay * 1000.0) + 200);
    // If the session does not settle within the time-out, the exit is 2 and nothing is printed on
    // standard output.
    if (!session.waitUntilQuiet(false)) {
        ProbeSession::printError(QStringLiteral("wp-probe mrec: no answer within %1 s").arg(options.timeoutSeconds));
        return 2;
    }
    const QJsonObject result{{QStringLiteral("channel"), channel},
                             {QStringLiteral("manualRecording"), record->mManualRecordingStatus()}};
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

const ProbeCommandRegistrar mrecRegistrar({QStringLiteral("mrec"), QStringLiteral(R"(mrec --channel C --action A
  Starts (A 1) or stops (A 0) manual recording of channel C (from 0) and
  prints the channel's manual-recording status as the server reports it a
  while later (0: not recording by hand).

  Output: {"channel", "manualRecording"})"),
                                       runMrec});

} // namespace
