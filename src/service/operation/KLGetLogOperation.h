#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

class KLLogEvent;

// Reads the server's event log for the seconds since the previous query
// ("nvrlog_xml.cgi", or its form on the newer server family) and hands the
// records to the service.
class KLGetLogOperation : public KLWatchpostBaseOperation {
public:
    // A window shorter than this sends nothing; the delegate hears that the
    // query came too soon.
    static constexpr qint64 kShortestWindowMs = 1000;

    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;
    void requestFailed(wp::HttpRequest &request) override;
    void requestFinishedWithErrorStatus(wp::HttpRequest &request) override;

    // Reads the records and hands them to the delegate; a body that is no
    // event-log document fails the query instead.
    KLReplyOutcome handleReply(const QByteArray &body);

    // The complete records of a reply, in reply order; nothing when the reply
    // is no event-log document: XML read to its end whose root holds the
    // log's own elements ("info" records, "num", "max_seq_num"), which a cut
    // reply, an error page or a text is not. A record lacking a field is
    // dropped, not the reply.
    static std::optional<QList<std::shared_ptr<KLLogEvent>>> logEventsFromReply(const QString &reply);
    static bool isDiskEvent(const QString &message);

private:
    // Gives the window back and tells the delegate why the query failed.
    void queryFailed(const KLError &reason);
    void restoreLastQueryLogTime();

    QDateTime mWindowStart;
    QDateTime mQueryLogTime;
};
