#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"
#include "service/records/PTZCapbility.h"

#include <QByteArray>

// Reads which PTZ functions one channel's camera offers ("ptz.cgi" command 16).
class KLGetPTZCapabilitiesOperation : public KLWatchpostBaseOperation {
public:
    // `channelId` is the channel's 0-based sort order; a channel outside the
    // server's list leaves the operation without a query, so it cancels at start.
    KLGetPTZCapabilitiesOperation(std::shared_ptr<KLNVRServer> server, qint64 channelId);

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Stores the flags of the reply in the channel and reports a change. A
    // reply whose first line is not a decimal number is no answer: it cancels.
    KLReplyOutcome handleReply(const QByteArray &body);

    // -1 when the channel given at creation was out of range.
    qint64 mChannelId() const { return mChannelId_; }

    // The flags of the reply's bit field.
    static PTZCapbility capbilityFromBits(qint64 bits);
    static bool isEqualToPTZCapbility(const PTZCapbility &first, const PTZCapbility &second);

private:
    qint64 mChannelId_ = -1;
};
