#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>
#include <QList>

class KLStreamInformation;

// Reads every channel's list of camera streams ("getmultistreaminfo.cgi").
class KLGetMultiStreamInfoOperation : public KLWatchpostBaseOperation {
public:
    using StreamList = QList<std::shared_ptr<KLStreamInformation>>;

    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Replaces the lists that differ and reports them.
    KLReplyOutcome handleReply(const QByteArray &body);

    // Same count and, position by position, the same stream id, codec and resolution.
    static bool isEqualToArrayStreamInfo(const StreamList &first, const StreamList &second);
    // The streams of one "<chN>...</chN>" block, in reply order.
    static StreamList streamsOfBlock(const QString &block);
};
