/*
 * Fetches the spans a camera recorded on its own storage through recover.cgi and hands them to the
 * delegate with the generation set on the operation. start sends a synchronous request only when
 * both a session id and query parameters are set; otherwise it cancels. requestFinished passes the
 * body to handleReply, whose outcome ends the operation. spansFromReply walks the XML elements in
 * order, pairing each finished status with the start and end that follow it.
 */
#include "service/operation/KLEdgeRecordingOperation.h"

#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/util/KLURLEscape.h"
#include "service/util/KLXmlElementReader.h"

#include <QUrl>
#include <QtNumeric>

#include <limits>

void KLEdgeRecordingOperation::start()
{
    KLWatchpostBaseOperation::start();
    const QString sid = getAuthSid();
    const QString params = cgiParams();
    // With either value missing no request is made, and cancel ends the operation.
    if (sid.isEmpty() || params.isEmpty()) {
        cancel();
        return;
    }
    // The URL carries the session id, so it is not logged.
    const auto request = makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("watchpost/apis/recover.cgi?sid=")) +
                                          KLURLEscape::escapeQueryValue(sid) + QLatin1Char('&') + params));
    request->setHttpVersion(wp::HttpVersion::ClientDefault);
    request->startSynchronous();
}

void KLEdgeRecordingOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

KLReplyOutcome KLEdgeRecordingOperation::handleReply(const QByteArray &body)
{
    // An empty body reports nothing to the delegate, not even an empty list, and cancels.
    if (body.isEmpty())
        return KLReplyOutcome::Cancel;
    const auto spans = spansFromReply(QString::fromUtf8(body));
    if (KLOperationDelegate *reportTo = delegate())
        reportTo->notifyEdgeRecordingDataOfNVR(mServer(), chIdx(), spans, generation());
    return KLReplyOutcome::Finish;
}

QList<std::shared_ptr<KLEdgeRecordingTimeData>> KLEdgeRecordingOperation::spansFromReply(const QString &reply)
{
    QList<std::shared_ptr<KLEdgeRecordingTimeData>> spans;
    // Each span needs its own "finished" status before its start and end.
    bool edgedataFinished = false;
    qint64 starttime = 0;
    // Elements arrive in document order, so the flag and the start time carry over from one
    // element to the next.
    KLXmlElementReader::read(reply, [&](const KLXmlElementReader::Element &element) {
        if (element.name == QLatin1String("status")) {
            if (element.text == QLatin1String("finished")) {
                edgedataFinished = true;
                KLLogDebug(wpServiceHttp(), QStringLiteral("edge is finished"));
            }
        } else if (element.name == QLatin1String("start")) {
            if (edgedataFinished) {
                starttime = KLReplyText::integerValue(element.text);
                KLLogDebug(wpServiceHttp(), QStringLiteral("finished time:%1").arg(starttime));
            }
        } else if (element.name == QLatin1String("end")) {
            if (edgedataFinished) {
                const qint64 end = KLReplyText::integerValue(element.text);
                qint64 duration = 0;
                // The reply's numbers may lie anywhere in their type; their difference may not fit it.
                if (qSubOverflow(end, starttime, &duration))
                    duration = end > starttime ? std::numeric_limits<qint64>::max()
                                               : std::numeric_limits<qint64>::min();
                KLLogDebug(wpServiceHttp(), QStringLiteral("end time:%1").arg(element.text));
                KLLogDebug(wpServiceHttp(), QStringLiteral("dur:%1").arg(duration));
                spans.append(std::make_shared<KLEdgeRecordingTimeData>(starttime, duration));
            }
            // Every end closes the item, finished or not, so the next span needs a fresh finished
            // status and its own start.
            edgedataFinished = false;
            starttime = 0;
        }
    });
    return spans;
}
