/*
 * Implements the life of a server CGI operation: start() moves it from Created to Executing, and
 * the first of finish() or cancel() moves it to Ended under mLock, cancels the request in flight
 * outside the lock and reports to the queue through markFinished(). Requests come from
 * makeRequest(); their callbacks first confirm through takeRequest() that they are still in
 * flight, then pick the finished, error-status or failed handler, which record any error and end
 * the operation. The static helpers read the servers' tag-delimited replies.
 */
#include "service/operation/KLWatchpostBaseOperation.h"

#include "service/core/KLLocalized.h"
#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/util/NSStringUtil.h"

#include <cxxabi.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <typeinfo>
#include <utility>

namespace {

QString describe(const KLError &error)
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(error.domain).arg(error.code).arg(error.description);
}

// Only spaces and tabs are trimmed, so extractString keeps a newline at either edge of its result.
bool isSpaceOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

} // namespace

KLWatchpostBaseOperation::KLWatchpostBaseOperation() = default;

KLWatchpostBaseOperation::KLWatchpostBaseOperation(std::shared_ptr<KLNVRServer> server)
    : mServer_(std::move(server))
{
}

KLWatchpostBaseOperation::~KLWatchpostBaseOperation() = default;

void KLWatchpostBaseOperation::start()
{
    KLLogDebug(wpServiceHttp(), QStringLiteral("Operation:%1 - is be executing").arg(className()));
    {
        std::lock_guard guard(mLock);
        // A second start, or one after cancel or finish, returns without marking or pausing.
        if (mState != State::Created)
            return;
        mState = State::Executing;
        markExecuting();
    }
    // The pause runs outside the lock, so a cancel during it ends the operation, and the
    // subclass's later makeRequest then returns an already cancelled request.
    std::this_thread::sleep_for(std::chrono::duration<double>(wp::KLTimings::current().startPause));
}

void KLWatchpostBaseOperation::cancel()
{
    // Keeps the operation alive through markFinished, after which the queue may drop what could be
    // the last reference; null if no shared_ptr owns the operation.
    const auto keepAlive = weak_from_this().lock();
    std::shared_ptr<wp::HttpRequest> request;
    {
        std::lock_guard guard(mLock);
        if (mState != State::Executing) {
            KLLogDebug(wpServiceHttp(), QStringLiteral("Operation:%1 - Ignore canel request because the operation is not executing")
                      .arg(className()));
            return;
        }
        // An error already recorded, for instance by requestFailed, is kept; only a cancel without
        // one gets code 4.
        if (!mError_.isNull()) {
            KLLogWarning(wpServiceHttp(), QStringLiteral("Operation:%1 - Cancel with ERROR:%2").arg(className(), describe(mError_)));
        } else {
            mError_ = operationError(4);
            KLLogDebug(wpServiceHttp(), QStringLiteral("Operation:%1 - Cancel with No ERROR").arg(className()));
        }
        // Ending under the lock lets only the first of cancel() and finish() through; the other
        // sees Ended and returns.
        request = endLocked();
    }
    if (request)
        request->cancel();
    markFinished();
}

void KLWatchpostBaseOperation::finish()
{
    const auto keepAlive = weak_from_this().lock();
    std::shared_ptr<wp::HttpRequest> request;
    {
        std::lock_guard guard(mLock);
        if (mState != State::Executing)
            return;
        request = endLocked();
    }
    if (request)
        request->cancel();
    markFinished();
    KLLogDebug(wpServiceHttp(), QStringLiteral("Operation:%1 - is Finished").arg(className()));
}

std::shared_ptr<wp::HttpRequest> KLWatchpostBaseOperation::endLocked()
{
    mState = State::Ended;
    // With mHTTPRequest cleared, a late callback of that request fails takeRequest and is ignored.
    return std::exchange(mHTTPRequest, nullptr);
}

QString KLWatchpostBaseOperation::urlStringWithCGICommand(const QString &command) const
{
    if (!mServer_)
        return {};
    return QStringLiteral("%1://%2:%3/cgi-bin/%4")
        .arg(mServer_->mSSL() ? QStringLiteral("https") : QStringLiteral("http"), mServer_->mIPAdderss(),
             QString::number(qint32(mServer_->mPort())), command);
}

void KLWatchpostBaseOperation::requestFinished(wp::HttpRequest &)
{
    finish();
}

void KLWatchpostBaseOperation::requestFinishedWithErrorStatus(wp::HttpRequest &request)
{
    {
        std::lock_guard guard(mLock);
        // Only an executing operation takes the status as its error; the following cancel() then
        // logs and keeps it instead of recording code 4.
        if (mState == State::Executing)
            mError_ = statusError(request.responseStatusCode());
    }
    cancel();
}

bool KLWatchpostBaseOperation::hasErrorStatus(const wp::HttpRequest &request)
{
    // Example: 200 or 204 reach requestFinished; 301, 404 or 500 reach
    // requestFinishedWithErrorStatus.
    return request.responseStatusCode() >= 300;
}

void KLWatchpostBaseOperation::requestFailed(wp::HttpRequest &request)
{
    const wp::HttpFailure failure = request.failure();
    {
        std::lock_guard guard(mLock);
        if (mState == State::Executing)
            mError_ = httpError(failure);
    }
    cancel();
}

void KLWatchpostBaseOperation::sendQuery(const QString &command)
{
    const QString params = cgiParams();
    // No query text: cancel() ends the operation, with code 4 unless an error is already recorded.
    if (params.isEmpty()) {
        cancel();
        return;
    }
    makeRequest(QUrl(urlStringWithCGICommand(command) + params))->startSynchronous();
}

std::shared_ptr<wp::HttpRequest> KLWatchpostBaseOperation::makeRequest(const QUrl &url)
{
    auto request = wp::HttpRequest::create(url);
    request->setTimeoutSeconds(wp::KLTimings::current().requestTimeout);
    request->setHttpVersion(wp::HttpVersion::Http10);
    if (mServer_)
        request->setCredentials(mServer_->mUserName(), mServer_->mPassword());

    // shared_from_this needs the operation to be owned by a shared_ptr; each handler's copy keeps
    // it alive while the request holds the handlers.
    auto self = std::static_pointer_cast<KLWatchpostBaseOperation>(shared_from_this());
    request->setFinishedHandler([self](wp::HttpRequest &r) {
        // A request that was replaced, or cleared by cancel() or finish(), fails takeRequest, so
        // its late callback does nothing.
        if (!self->takeRequest(r))
            return;
        if (hasErrorStatus(r))
            self->requestFinishedWithErrorStatus(r);
        else
            self->requestFinished(r);
    });
    request->setFailedHandler([self](wp::HttpRequest &r) {
        if (self->takeRequest(r))
            self->requestFailed(r);
    });

    std::shared_ptr<wp::HttpRequest> replaced;
    bool ended = false;
    {
        std::lock_guard guard(mLock);
        mUrl_ = url;
        ended = mState == State::Ended;
        // One request in flight at a time: the previous one is cancelled below, outside the lock,
        // and its callbacks are then ignored.
        if (!ended)
            replaced = std::exchange(mHTTPRequest, request);
    }
    if (replaced)
        replaced->cancel();
    if (ended)
        request->cancel();
    return request;
}

bool KLWatchpostBaseOperation::takeRequest(wp::HttpRequest &request)
{
    // Declared before the guard, so a last reference to the request is released after mLock is
    // unlocked.
    std::shared_ptr<wp::HttpRequest> taken;
    std::lock_guard guard(mLock);
    if (mHTTPRequest.get() != &request)
        return false;
    taken = std::exchange(mHTTPRequest, nullptr);
    return true;
}

QString KLWatchpostBaseOperation::extractString(const QString &content, const QString &startNeedle,
                                                qint64 skipForward, const QString &endNeedle, bool containNeedle)
{
    const qsizetype found = content.indexOf(startNeedle);
    if (found < 0)
        return {};
    // skipForward moves the start; a start before the content or past its end gives null.
    const qint64 start = qint64(found) + skipForward;
    if (start < 0 || start > content.size())
        return {};
    // The end is searched from the start needle's own position, so it can be found inside that
    // needle; the span check below catches that case.
    const qsizetype end = content.indexOf(endNeedle, qsizetype(start));
    if (end < 0)
        return {};
    const qsizetype span = end - qsizetype(start);

    // Example on "<return> 0 </return>": start 0, end 11, span 11; with containNeedle the block is
    // mid(0, 20), the whole text; without, mid(8, 3) is " 0 ", trimmed to "0".
    QString result;
    if (containNeedle) {
        result = content.mid(qsizetype(start), span + endNeedle.size());
    } else {
        // An end needle inside the start needle leaves no text between them.
        if (span < startNeedle.size())
            return {};
        result = content.mid(qsizetype(start) + startNeedle.size(), span - startNeedle.size());
    }

    qsizetype first = 0;
    qsizetype last = result.size();
    while (first < last && isSpaceOrTab(result[first]))
        ++first;
    while (last > first && isSpaceOrTab(result[last - 1]))
        --last;
    return result.mid(first, last - first);
}

KLReplyOutcome KLWatchpostBaseOperation::readChannelBlocks(
    const QByteArray &body,
    const std::function<void(const std::shared_ptr<KLNVRChannel> &channel, const QString &block)> &apply) const
{
    // Cancel lets endWith() end through cancel(), which records code 4 unless an error is already
    // there.
    if (body.isEmpty())
        return KLReplyOutcome::Cancel;
    const QString content = QString::fromUtf8(body);
    // A missing <return> element reads as -1, so it too finishes without reading a block.
    if (extractReturnCodeFromContent(content) != 0)
        return KLReplyOutcome::Finish;
    for (const auto &channel : mServer()->mArrayChannels()) {
        const qint64 order = channel->mSortOrder();
        // The closing bracket keeps sort order 1 from matching "<ch10>"; only the first block per
        // channel is read, tags included.
        const QString block =
            extractString(content, QStringLiteral("<ch%1>").arg(order), 0, QStringLiteral("</ch%1>").arg(order), true);
        if (!block.isNull())
            apply(channel, block);
    }
    return KLReplyOutcome::Finish;
}

int KLWatchpostBaseOperation::extractReturnCodeFromContent(const QString &content)
{
    const QString text = extractString(content, QStringLiteral("<return>"), 0, QStringLiteral("</return>"), false);
    if (text.isNull())
        return -1;
    // This skip covers any whitespace, newlines included, not just spaces and tabs.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // A sign is read too: the servers report failures such as -10031, which
    // must not read as 0, success.
    const bool negative = i < text.size() && text[i] == QLatin1Char('-');
    if (negative)
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Clamped at INT_MAX + 1 so the sum cannot overflow and the negative side can reach
        // INT_MIN: "-99999999999" gives INT_MIN, "99999999999" gives INT_MAX.
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;
    }
    // Examples: "-10031" gives -10031, "12abc" gives 12, "-" gives 0.
    if (negative)
        return int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

KLError KLWatchpostBaseOperation::httpError(const wp::HttpFailure &failure)
{
    // The code is the failure kind as an integer; the certificate fingerprint goes along as the
    // fourth field.
    return KLError{KLHttpRequestErrorDomain, int(failure.kind), failure.message, failure.certificateFingerprint};
}

KLError KLWatchpostBaseOperation::statusError(int statusCode)
{
    return KLError{KLHttpStatusErrorDomain, statusCode,
                   QStringLiteral("The server answered with HTTP status %1").arg(statusCode)};
}

KLError KLWatchpostBaseOperation::operationError(int code)
{
    // Codes not listed keep a null description; code 4's text is not localized.
    KLError error{NSOperationRequestErrorDomain, code, QString()};
    switch (code) {
    case 3:
        error.description = KLLocalized("Invalid user name or password. Please try again.");
        break;
    case 4:
        error.description = QStringLiteral("The request was cancelled");
        break;
    case 6:
        error.description = KLLocalized("Connection failed. Please try again.");
        break;
    case 7:
        error.description = KLLocalized("Server error. Please try again.");
        break;
    case KLOperationErrorUntrustedCertificate:
        error.description = KLLocalized("The server's certificate is not trusted.");
        break;
    case KLOperationErrorCertificateMismatch:
        error.description = KLLocalized("The server's certificate is not the one trusted for this address.");
        break;
    case KLOperationErrorHostNotFound:
        error.description = KLLocalized("The server's host name could not be found.");
        break;
    default:
        break;
    }
    return error;
}

QString KLWatchpostBaseOperation::getAuthSid()
{
    if (!mServer_)
        return {};
    // Outside the newer family the stored session id is used without a request.
    if (!mServer_->isOrvo())
        return mServer_->mSid();

    // Neither this URL (it carries the password) nor the session id is logged.
    const QString url = urlStringWithCGICommand(QStringLiteral("authLogin.cgi?")) + QStringLiteral("user=") +
                        NSStringUtil::urlEncode(mServer_->mUserName()) + QStringLiteral("&pwd=") +
                        NSStringUtil::urlEncode(NSStringUtil::toBase64String(mServer_->mPassword()));
    // This login does not go through makeRequest: it is not the request in flight, has no
    // callbacks and is not cancelled by cancel().
    auto request = wp::HttpRequest::create(QUrl(url));
    if (request->startSynchronous()) {
        const QString reply = QString::fromUtf8(request->responseData());
        const QString sid = extractString(reply, QStringLiteral("<authSid><![CDATA["), 0,
                                          QStringLiteral("]]></authSid>"), false);
        // A failed login or a reply without the element leaves the stored id unchanged, and that
        // is what is returned.
        if (!sid.isNull())
            mServer_->setMSid(sid);
    }
    return mServer_->mSid();
}

QString KLWatchpostBaseOperation::serverIPAddress() const
{
    return mServer_ ? mServer_->mIPAdderss() : QString();
}

qint64 KLWatchpostBaseOperation::serverPort() const
{
    return mServer_ ? mServer_->mPort() : 0;
}

KLOperationDelegate *KLWatchpostBaseOperation::delegate() const
{
    std::lock_guard guard(mLock);
    return mDelegate;
}

void KLWatchpostBaseOperation::setDelegate(KLOperationDelegate *delegate)
{
    std::lock_guard guard(mLock);
    mDelegate = delegate;
}

QString KLWatchpostBaseOperation::cgiParams() const
{
    std::lock_guard guard(mLock);
    return mCgiParams;
}

void KLWatchpostBaseOperation::setCgiParams(const QString &params)
{
    std::lock_guard guard(mLock);
    mCgiParams = params;
}

int KLWatchpostBaseOperation::chIdx() const
{
    std::lock_guard guard(mLock);
    return mChIdx;
}

void KLWatchpostBaseOperation::setChIdx(int index)
{
    std::lock_guard guard(mLock);
    mChIdx = index;
}

KLError KLWatchpostBaseOperation::mError() const
{
    std::lock_guard guard(mLock);
    return mError_;
}

void KLWatchpostBaseOperation::setMError(const KLError &error)
{
    std::lock_guard guard(mLock);
    mError_ = error;
}

QUrl KLWatchpostBaseOperation::mUrl() const
{
    std::lock_guard guard(mLock);
    return mUrl_;
}

QString KLWatchpostBaseOperation::className() const
{
    // typeid of *this yields the dynamic type, so logs show the subclass's name; __cxa_demangle's
    // buffer is malloc'd, hence the free deleter.
    const char *mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}
