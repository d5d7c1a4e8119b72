#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>
#include <QList>

#include <atomic>

class KLEdgeRecordingTimeData;

// Reads the spans a camera recorded on its own storage on one day through
// "watchpost/apis/recover.cgi", which wants the session id of the session-id
// login. The service sets the query and the 0-based channel (chIdx).
class KLEdgeRecordingOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    // The request the answer belongs to, passed on with the spans.
    quint64 generation() const { return mGeneration.load(); }
    void setGeneration(quint64 generation) { mGeneration.store(generation); }

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Reports the spans of the reply (an empty reply reports nothing).
    KLReplyOutcome handleReply(const QByteArray &body);

    // The spans of the items whose "status" is "finished", in reply order.
    static QList<std::shared_ptr<KLEdgeRecordingTimeData>> spansFromReply(const QString &reply);

private:
    std::atomic<quint64> mGeneration{0};
};
