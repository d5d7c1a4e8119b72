#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

// Reads the server's disk state and, per channel, the recording, manual
// recording and event-trigger status and the live-video permission
// ("k_status.cgi"; the service sets the query "user=..."). A change of any
// of the three states is reported as the channel's status change.
class KLGetStatusOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Stores what changed in the records and reports it.
    KLReplyOutcome handleReply(const QByteArray &body);
};
