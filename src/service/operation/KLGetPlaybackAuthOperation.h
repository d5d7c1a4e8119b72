#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

// Reads the user's playback permission per channel ("get_pb_auth.cgi"; the
// service sets the query "user=...").
class KLGetPlaybackAuthOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    KLReplyOutcome handleReply(const QByteArray &body);
};
