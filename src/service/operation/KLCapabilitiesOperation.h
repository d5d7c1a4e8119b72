#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

#include <atomic>

// Reads every set-up channel's camera capabilities ("kcapabilities.cgi"; the
// service sets the query "group=Camera"). The request runs asynchronously,
// so the reply is read on the HTTP client's network thread; time-outs are
// retried with longer waits on the main thread, where failures arrive.
class KLCapabilitiesOperation : public KLWatchpostBaseOperation {
public:
    static constexpr qint64 kMaxRetries = 3;

    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;
    void requestFailed(wp::HttpRequest &request) override;

    // Stores the changed capabilities and reports the channels that changed.
    KLReplyOutcome handleReply(const QByteArray &body);

    qint64 nRetry() const { return mRetry.load(); }

private:
    void send(double timeoutSeconds);

    std::atomic<qint64> mRetry{0};
};
