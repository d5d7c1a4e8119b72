/*
 * Sends a manual-recording command "act" for one channel to "mrec.cgi". A failed request, error
 * status or empty reply reports the command as ended at once. A reply with content is logged and,
 * after the configured delay, the delegate gets notifyStatusAfterManualRecording instead of
 * hearing the end here.
 */
#include "service/operation/KLMRecordingControlOperation.h"

#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/core/MainThread.h"
#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLTimings.h"

#include <QTimer>

KLMRecordingControlOperation::KLMRecordingControlOperation(std::shared_ptr<KLNVRServer> server, qint64 channelId,
                                                           qint64 command)
    : KLWatchpostBaseOperation(std::move(server)), mChannelId(channelId)
{
    setCgiParams(QStringLiteral("ch=%1&act=%2").arg(channelId).arg(command));
}

void KLMRecordingControlOperation::start()
{
    KLWatchpostBaseOperation::start();
    sendQuery(QStringLiteral("mrec.cgi?"));
}

void KLMRecordingControlOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

void KLMRecordingControlOperation::requestFailed(wp::HttpRequest &request)
{
    KLWatchpostBaseOperation::requestFailed(request);
    reportEnded();
}

void KLMRecordingControlOperation::requestFinishedWithErrorStatus(wp::HttpRequest &request)
{
    KLWatchpostBaseOperation::requestFinishedWithErrorStatus(request);
    reportEnded();
}

KLReplyOutcome KLMRecordingControlOperation::handleReply(const QByteArray &body)
{
    if (body.isEmpty()) {
        reportEnded();
        return KLReplyOutcome::Cancel;
    }
    KLLogDebug(wpServiceHttp(), QStringLiteral("[MREC] manual recording result:%1").arg(QString::fromUtf8(body)));
    KLOperationDelegate *reportTo = delegate();
    // Without a delegate there is no one to notify, so the command just finishes.
    if (!reportTo)
        return KLReplyOutcome::Finish;
    // mrecStatusDelay is in seconds: 1.5 gives a 1500 ms timer.
    const int delay = int(wp::KLTimings::current().mrecStatusDelay * 1000.0);
    // The timer is started on the main thread so it fires from that thread's event loop. The
    // server, channel and delegate pointer are captured by value now.
    wp::MainThread::post([reportTo, server = mServer(), channelId = mChannelId, delay] {
        QTimer::singleShot(delay, [reportTo, server, channelId] {
            reportTo->notifyStatusAfterManualRecording(server, channelId);
        });
    });
    return KLReplyOutcome::Finish;
}

void KLMRecordingControlOperation::reportEnded() const
{
    if (KLOperationDelegate *reportTo = delegate())
        reportTo->manualRecordingCommandEnded(mServer(), mChannelId);
}
