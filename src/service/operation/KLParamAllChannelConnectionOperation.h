#pragma once

#include "service/operation/KLWatchpostBaseOperation.h"

#include <QList>
#include <QString>

#include <memory>

class KLNVRChannel;

// Asks the server, one channel after the other, which camera is assigned to
// each slot ("param.cgi", group Channel.Connection) and records the camera's
// connection data. A change of assignment is reported per channel and, at the
// end of the pass, once for the server: that is what brings the follow-up
// queries of a login or a refresh.
//
// A pass that changed an assignment, and every refresh (the pass a change
// notice asks for), reads the channel names again ("getparam.cgi"), reporting
// each renamed channel without an event. A refresh always ends with the
// server's report: a notice may announce what the assignment does not show (a
// name, a camera's settings), so a refresh reads everything again.
class KLParamAllChannelConnectionOperation : public KLWatchpostBaseOperation {
public:
    enum class Purpose { Login, Refresh };

    explicit KLParamAllChannelConnectionOperation(std::shared_ptr<KLNVRServer> server,
                                                  Purpose purpose = Purpose::Login);

    void start() override;

    // Applies one channel's reply; true when the camera assignment changed. A
    // record that is not a whole document changes nothing.
    bool handleChannelReply(KLNVRChannel &channel, const QString &reply);
    // Applies the names of a parameter reply; the channels renamed, in reply order.
    QList<qint64> handleNamesReply(const QString &reply);

private:
    // Stores an element's text; true when it changes the assignment.
    static bool applyElement(KLNVRChannel &channel, const QString &element, const QString &text);
    void readChannelNames(const std::shared_ptr<KLNVRServer> &server);

    const Purpose purpose_;
};
