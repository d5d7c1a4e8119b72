#pragma once

#include "service/operation/KLWatchpostBaseOperation.h"

#include <QString>

class KLNVRChannel;

// Asks the server, one channel after the other, which camera is assigned to
// each slot ("param.cgi", group Channel.Connection) and records the camera's
// connection data. A change of assignment is reported per channel and, at the
// end of the pass, once for the server: that is what brings the follow-up
// queries of a login or a refresh.
class KLParamAllChannelConnectionOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;

    // Applies one channel's reply; true when the camera assignment changed.
    bool handleChannelReply(KLNVRChannel &channel, const QString &reply);

private:
    // Stores an element's text; true when it changes the assignment.
    static bool applyElement(KLNVRChannel &channel, const QString &element, const QString &text);
};
