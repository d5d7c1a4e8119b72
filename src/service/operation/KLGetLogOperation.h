#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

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

    // Reads the records and hands them to the delegate.
    KLReplyOutcome handleReply(const QByteArray &body);

    // The complete records of a reply, in reply order.
    static QList<std::shared_ptr<KLLogEvent>> logEventsFromReply(const QString &reply);
    static bool isDiskEvent(const QString &message);

private:
    // Gives the window back when its reply was lost.
    void restoreLastQueryLogTime();

    QDateTime mPreviousQueryLogTime;
    QDateTime mQueryLogTime;
};
