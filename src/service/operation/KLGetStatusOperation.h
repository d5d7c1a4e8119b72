#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

#include <optional>

// Reads the server's disk state and, per channel, the recording, manual
// recording and event-trigger status and the live-video permission
// ("k_status.cgi"; the service sets the query "user=..."). A change of any
// of the three states is reported as the channel's status change.
class KLGetStatusOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    // The read follows a manual-recording command of that channel (its sort
    // order): once it is over, whatever it found, the command is reported as
    // ended. Set before the operation is queued.
    void setManualRecordingChannel(qint64 channelId) { mManualRecordingChannel = channelId; }

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;
    void requestFailed(wp::HttpRequest &request) override;
    void requestFinishedWithErrorStatus(wp::HttpRequest &request) override;

    // Stores what changed in the records and reports it.
    KLReplyOutcome handleReply(const QByteArray &body);

private:
    void reportManualRecordingCommandEnded() const;

    std::optional<qint64> mManualRecordingChannel;
};
