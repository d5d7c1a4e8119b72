#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

// Starts (action 1) or stops (action 0) manual recording of a channel through
// "mrec.cgi". The reply is only logged: a while after it the delegate is asked
// to re-read the status, from which the user learns the new state. A command
// that fails (also one answered with an error status) is reported as ended
// at once, since no status read follows it.
class KLMRecordingControlOperation : public KLWatchpostBaseOperation {
public:
    // `channelId` is the channel's sort order.
    KLMRecordingControlOperation(std::shared_ptr<KLNVRServer> server, qint64 channelId, qint64 command);

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;
    void requestFailed(wp::HttpRequest &request) override;
    void requestFinishedWithErrorStatus(wp::HttpRequest &request) override;

    // Logs the reply and, unless it is empty, schedules the status re-read
    // on the main thread's timer (no thread waits for it).
    KLReplyOutcome handleReply(const QByteArray &body);

private:
    void reportEnded() const;

    const qint64 mChannelId;
};
