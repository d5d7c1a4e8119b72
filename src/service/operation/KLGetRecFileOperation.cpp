/*
 * Lists one directory of the server's recording tree and hands the names to the delegate.
 * setCgiParams builds the query from a "path=" parameter before queuing, and start sends it.
 * handleReply splits the listing with namesFromListing and passes the names to report. report
 * chooses the notice by step and works out the channel from the path.
 */
#include "service/operation/KLGetRecFileOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"

#include <QUrl>

namespace {

const QString kPathKey = QStringLiteral("path=");
const QString kChannelKey = QStringLiteral("channel");
// Each entry line's name starts at this column.
constexpr qsizetype kNameColumn = 37;
constexpr int kStatusLine = 1;

} // namespace

KLGetRecFileOperation::KLGetRecFileOperation(int functionId, std::shared_ptr<KLNVRServer> server, int step)
    : KLWatchpostBaseOperation(std::move(server))
    , mFuncId_(functionId)
    , mStep_(step)
{
}

void KLGetRecFileOperation::setCgiParams(const QString &pathParams)
{
    if (pathParams.isNull())
        return;
    savedParams_ = pathParams;
    QString query = pathParams;
    if (pathParams.startsWith(kPathKey))
        query = kPathKey + QString::fromLatin1(QUrl::toPercentEncoding(pathParams.mid(kPathKey.size()), "/"));
    KLWatchpostBaseOperation::setCgiParams(QStringLiteral("func=%1&%2").arg(mFuncId_).arg(query));
}

void KLGetRecFileOperation::start()
{
    KLWatchpostBaseOperation::start();
    const QString params = cgiParams();
    // No parameters were ever set, so there is nothing to ask.
    if (params.isEmpty()) {
        cancel();
        return;
    }
    makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("rec_file.cgi?")) + params))->startAsynchronous();
}

void KLGetRecFileOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

KLReplyOutcome KLGetRecFileOperation::handleReply(const QByteArray &body)
{
    if (body.isEmpty())
        return KLReplyOutcome::Cancel;
    bool failed = false;
    report(namesFromListing(QString::fromUtf8(body), mStep_, failed));
    return failed ? KLReplyOutcome::Cancel : KLReplyOutcome::Finish;
}

QStringList KLGetRecFileOperation::namesFromListing(const QString &reply, int step, bool &failed)
{
    failed = false;
    const QChar kind = step == kStepHourDirs ? QLatin1Char('D') : QLatin1Char('F');
    QStringList names;
    const QStringList lines = reply.split(QLatin1Char('\n'));
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QString line = lines[number];
        // Servers that end their lines with CR LF would otherwise hand the CR
        // on into names and the next query.
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (number == kStatusLine) {
            if (KLReplyText::integerValue(line) != 0) {
                failed = true;
                break;
            }
            continue;
        }
        // A name with a slash is no entry of this directory: it would reach
        // into another one in the next query and in the recording index.
        if (line.size() > kNameColumn && line.startsWith(kind) && line.indexOf(QLatin1Char('/'), kNameColumn) < 0)
            names.append(line.mid(kNameColumn));
    }
    return names;
}

void KLGetRecFileOperation::report(const QStringList &names)
{
    KLOperationDelegate *reportTo = delegate();
    // Only the list function reports, and only to a present delegate.
    if (!reportTo || mFuncId_ != kFunctionList)
        return;
    if (mStep_ == kStepHourDirs) {
        reportTo->notifyRecFileHourDirs(names, savedParams_, mServer(), isAlarmOnly_);
        return;
    }
    const QString path = savedParams_.startsWith(kPathKey) ? savedParams_.mid(kPathKey.size()) : savedParams_;
    // The channel number (from 1) is the path element after "channel".
    const qsizetype channelAt = path.indexOf(kChannelKey);
    // "channel3/x" in the path gives 3, reported as channel 2; a path without "channel" gives 0,
    // reported as -1.
    const qint64 channel =
        channelAt < 0 ? 0
                      : KLReplyText::integerValue(path.mid(channelAt + kChannelKey.size()).section(QLatin1Char('/'), 0, 0));
    reportTo->notifyRecFiles(names, path, channel - 1, mServer(), isAlarmOnly_);
}
