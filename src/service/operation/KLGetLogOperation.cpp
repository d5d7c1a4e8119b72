#include "service/operation/KLGetLogOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLXmlElementReader.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

const QString kDateTime = QStringLiteral("date_time");
const std::array<QString, 6> kTextFields = {QStringLiteral("event_ID"), QStringLiteral("type"),
                                            QStringLiteral("camera"),   QStringLiteral("level"),
                                            QStringLiteral("msg"),      QStringLiteral("seq_num")};

// The event times are GMT. Date and time are read apart so that a local
// daylight-saving gap cannot make a valid GMT time unreadable.
QDateTime eventDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() != 19 || trimmed[10] != QLatin1Char(' '))
        return {};
    const QDate date = QDate::fromString(trimmed.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(trimmed.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// All seven fields of a record are there.
bool isLogEventFullInfo(const QHash<QString, QString> &texts, const QDateTime &date)
{
    if (!date.isValid())
        return false;
    for (const QString &field : kTextFields) {
        if (!texts.contains(field))
            return false;
    }
    // The sequence number keys the store and opens the event's recording;
    // an empty one would merge every such record into one.
    return !texts.value(QStringLiteral("seq_num")).isEmpty();
}

} // namespace

void KLGetLogOperation::start()
{
    KLWatchpostBaseOperation::start();
    const auto server = mServer();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime previous = server->mLastQueryLogTime();
    mWindowStart = previous.isValid() ? previous : QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 windowMs = mWindowStart.msecsTo(now);
    if (windowMs < kShortestWindowMs) {
        // Told before the cancel ends the query, so that the news it was
        // queued for is owed before its queue drains.
        if (KLOperationDelegate *reportTo = delegate())
            reportTo->logQueryTooSoon(server);
        cancel();
        return;
    }
    // The server counts the window back from its own now: whole seconds
    // rounded up reach back over all the time since the last query. Up to a
    // second is asked for twice; the store merges the records it has.
    const qint64 seconds = (windowMs + 999) / 1000;
    setCgiParams(QStringLiteral("sec=%1").arg(qint32(seconds)));
    mQueryLogTime = now;
    server->setMLastQueryLogTime(mQueryLogTime);

    const QString command = server->isOrvo() ? QStringLiteral("watchpost/apis/orvo_nvrlog_xml.cgi?")
                                             : QStringLiteral("nvrlog_xml.cgi?");
    makeRequest(QUrl(urlStringWithCGICommand(command) + cgiParams()))->startSynchronous();
}

void KLGetLogOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

void KLGetLogOperation::requestFailed(wp::HttpRequest &request)
{
    queryFailed(httpError(request.failure()));
    KLWatchpostBaseOperation::requestFailed(request);
}

void KLGetLogOperation::requestFinishedWithErrorStatus(wp::HttpRequest &request)
{
    queryFailed(statusError(request.responseStatusCode()));
    KLWatchpostBaseOperation::requestFinishedWithErrorStatus(request);
}

void KLGetLogOperation::queryFailed(const KLError &reason)
{
    restoreLastQueryLogTime();
    if (KLOperationDelegate *reportTo = delegate())
        reportTo->logQueryFailed(mServer(), reason);
}

void KLGetLogOperation::restoreLastQueryLogTime()
{
    // The window's start even when there was no query before: a time left
    // unset would let the long poll set the login time in its place, and the
    // records kept from before the login would never be asked for.
    const auto server = mServer();
    if (server && mQueryLogTime.isValid() && server->mLastQueryLogTime() == mQueryLogTime)
        server->setMLastQueryLogTime(mWindowStart);
}

KLReplyOutcome KLGetLogOperation::handleReply(const QByteArray &body)
{
    const auto events = logEventsFromReply(QString::fromUtf8(body));
    if (!events) {
        // Read as an empty batch, the window would be gone with its records.
        KLError reason = operationError(7);
        reason.description = body.isEmpty() ? QStringLiteral("The server's reply was empty")
                                            : QStringLiteral("The server's reply is no event-log document");
        setMError(reason);
        queryFailed(reason);
        return KLReplyOutcome::Cancel;
    }
    if (KLOperationDelegate *reportTo = delegate())
        reportTo->updateLogInfoOfNVR(mServer(), *events);
    return KLReplyOutcome::Finish;
}

std::optional<QList<std::shared_ptr<KLLogEvent>>> KLGetLogOperation::logEventsFromReply(const QString &reply)
{
    static const std::array<QString, 3> documentElements = {QStringLiteral("info"), QStringLiteral("num"),
                                                            QStringLiteral("max_seq_num")};
    QList<std::shared_ptr<KLLogEvent>> events;
    QHash<QString, QString> texts;
    QDateTime date;
    bool logElementSeen = false;
    const bool readToTheEnd = KLXmlElementReader::read(reply, [&](const KLXmlElementReader::Element &element) {
        if (element.path.size() == 1 &&
            std::find(documentElements.cbegin(), documentElements.cend(), element.name) != documentElements.cend())
            logElementSeen = true;
        if (element.name == QLatin1String("info")) {
            if (isLogEventFullInfo(texts, date)) {
                auto event = std::make_shared<KLLogEvent>(texts.value(QStringLiteral("seq_num")));
                event->setEventId(KLReplyText::integerValue(texts.value(QStringLiteral("event_ID"))));
                event->setType(texts.value(QStringLiteral("type")));
                event->setCameraNum(KLReplyText::integerValue(texts.value(QStringLiteral("camera"))));
                event->setLevel(KLReplyText::integerValue(texts.value(QStringLiteral("level"))));
                event->setDate_time(date);
                event->setMessage(texts.value(QStringLiteral("msg")));
                event->setIsDiskEvent(isDiskEvent(event->message()) ? 1 : 0);
                events.append(event);
            }
            texts.clear();
            date = QDateTime();
            return;
        }
        if (!element.path.contains(QLatin1String("info")))
            return;
        if (element.name == kDateTime)
            date = eventDate(element.text);
        else if (std::find(kTextFields.cbegin(), kTextFields.cend(), element.name) != kTextFields.cend())
            texts.insert(element.name, element.text);
    });
    if (!readToTheEnd || !logElementSeen)
        return std::nullopt;
    return events;
}

bool KLGetLogOperation::isDiskEvent(const QString &message)
{
    static const std::array<QString, 4> diskMessages = {
        QStringLiteral("Formatting failed"), QStringLiteral("Failed to perform quota check on disk volume"),
        QStringLiteral("Disk space is almost full"), QStringLiteral("Examination failed(Cannot unmount disk)")};
    for (const QString &text : diskMessages) {
        if (message.contains(text, Qt::CaseSensitive))
            return true;
    }
    return false;
}
