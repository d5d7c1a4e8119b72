#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

// The two single-shot uses of "param.cgi": the logged-in user's four
// permissions per channel (group User.Authentication), whose completion ends
// the login wait, and the removal of the camera assigned to one slot
// (group Channel.Connection, delete action).
class KLParamOperation : public KLWatchpostBaseOperation {
public:
    static constexpr qint64 kGroupChannelConnection = 0;
    static constexpr qint64 kGroupUserAuthentication = 1;
    static constexpr qint64 kActionDelete = 0;
    static constexpr qint64 kActionList = 2;

    // Any other combination than a permission list or a removal has no query
    // and cancels at start.
    KLParamOperation(std::shared_ptr<KLNVRServer> server, qint64 channelID, qint64 action, qint64 group);

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Applies a processed reply and reports each changed channel.
    KLReplyOutcome handleReply(const QByteArray &body);

    qint64 chIndex() const { return chIndex_; }
    qint64 actionType() const { return actionType_; }
    qint64 groupType() const { return groupType_; }

private:
    bool isRemoval() const;

    const qint64 chIndex_;
    const qint64 actionType_;
    const qint64 groupType_;
};
