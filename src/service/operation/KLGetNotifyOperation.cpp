/*
 * Runs one long poll of notify.cgi. start may first wait out a backoff delay, then sends a
 * synchronous request whose body chunks are parsed as they arrive. Meanwhile an alive-check thread
 * cancels the poll after too long a silence. The flags and the last-data time are guarded by
 * mNotifyLock, and mWake wakes both the backoff wait and the alive-check thread on cancel or
 * completion. Each ending goes through askForNextPoll, which asks for the successor only once.
 */
#include "service/operation/KLGetNotifyOperation.h"

#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLNotifyBackoff.h"
#include "service/operation/KLReplyText.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRServer.h"

#include <QDateTime>
#include <QUrl>

#include <chrono>
#include <thread>

namespace {

// A steady clock keeps wall-clock changes from faking either silence or life.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

KLGetNotifyOperation::KLGetNotifyOperation(std::shared_ptr<KLNVRServer> server,
                                           std::shared_ptr<KLNotifyBackoff> backoff)
    : KLWatchpostBaseOperation(std::move(server))
    , mBackoff(std::move(backoff))
{
}

void KLGetNotifyOperation::start()
{
    KLWatchpostBaseOperation::start();
    bool cancelledWhileQueued = false;
    {
        std::lock_guard guard(mNotifyLock);
        // A cancel that comes before start only sets this flag, and start honours it here.
        cancelledWhileQueued = mCancelRequested;
    }
    if (cancelledWhileQueued) {
        KLWatchpostBaseOperation::cancel();
        return;
    }
    const std::shared_ptr<KLNVRServer> server = mServer();
    if (server)
        server->setMNotifyalive(true);
    // A cancel during the backoff wait makes start return before any request is made.
    if (mBackoff && !waitBeforeRequest(mBackoff->delay()))
        return;
    {
        std::lock_guard guard(mNotifyLock);
        // The silence clock starts just before the request is sent, not when the poll was queued
        // or the backoff began.
        timeInterval = steadySeconds();
    }

    const auto request = makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("notify.cgi"))));
    request->setTimeoutSeconds(wp::KLTimings::current().notifyRequestTimeout);
    const auto self = std::static_pointer_cast<KLGetNotifyOperation>(shared_from_this());
    request->setBodyDataHandler([self](wp::HttpRequest &http, const char *data, std::size_t size) {
        // An error page is no news, nor a sign that the poll works.
        if (!hasErrorStatus(http))
            self->didReceiveData(QByteArray(data, qsizetype(size)));
        return true;
    });

    std::thread aliveCheck([this] { runAliveCheck(); });
    request->startSynchronous();
    {
        std::lock_guard guard(mNotifyLock);
        // This is set before the join, so the alive-check loop exits instead of waiting out
        // another interval.
        mRequestDone = true;
    }
    mWake.notify_all();
    aliveCheck.join();
}

void KLGetNotifyOperation::cancel()
{
    {
        std::lock_guard guard(mNotifyLock);
        mCancelRequested = true;
    }
    mWake.notify_all();
    // When the operation is not executing, it is either still queued, where start sees the flag,
    // or already over.
    if (!isExecuting())
        return;
    askForNextPoll(true);
    KLWatchpostBaseOperation::cancel();
}

void KLGetNotifyOperation::requestFinished(wp::HttpRequest &)
{
    askForNextPoll(false);
    finish();
}

void KLGetNotifyOperation::requestFailed(wp::HttpRequest &request)
{
    // A timeout ends the poll like a finish, asking for the next poll without a full refresh.
    if (request.failure().kind == wp::HttpFailureKind::TimedOut) {
        askForNextPoll(false);
        finish();
        return;
    }
    KLWatchpostBaseOperation::requestFailed(request);
}

void KLGetNotifyOperation::didReceiveData(const QByteArray &chunk)
{
    {
        std::lock_guard guard(mNotifyLock);
        timeInterval = steadySeconds();
        mReceivedData = true;
    }
    const std::shared_ptr<KLNVRServer> server = mServer();
    KLOperationDelegate *target = delegate();
    qint64 remembered = -1;
    for (const QString &piece : QString::fromUtf8(chunk).split(QLatin1Char('\n'))) {
        const qint64 value = KLReplyText::integerValue(piece);
        // Zeros and a value that repeats the previous non-zero one in the same chunk are skipped;
        // for the chunk 1, 1, 2, one status refresh and one full refresh follow.
        if (value == 0 || value == remembered)
            continue;
        remembered = value;
        if (value == 2) {
            if (target)
                target->notifyAll(server);
        } else if (value == 1) {
            considerStatusRefresh();
        }
    }
}

void KLGetNotifyOperation::considerStatusRefresh()
{
    const std::shared_ptr<KLNVRServer> server = mServer();
    if (!server)
        return;
    // Before the first event-log query the login time stands in for it, but
    // is not stored as its time: that query still asks for every record the
    // server keeps, not only for those since the login.
    const QDateTime queried = server->mLastQueryLogTime();
    // A non-null but invalid time is kept, and because it is invalid the refresh happens
    // immediately.
    const QDateTime last = queried.isNull() ? server->mLoginTime() : queried;
    const double since = last.isValid() ? double(last.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0 : 0.0;
    // For example, with a 5 s interval and 3 s since the last query, the refresh is scheduled 2 s
    // later.
    const double interval = wp::KLTimings::current().notifyStatusInterval;
    KLOperationDelegate *target = delegate();
    if (!target)
        return;
    // Refreshes stay spaced while news keeps coming, but the news of a
    // notice that comes too soon is read when the interval is over, not lost.
    if (last.isValid() && since <= interval)
        target->notifyStatusLater(server, interval - since);
    else
        target->notifyStatus(server);
}

void KLGetNotifyOperation::Check_aLive()
{
    double silence = 0.0;
    {
        std::lock_guard guard(mNotifyLock);
        silence = steadySeconds() - timeInterval;
    }
    // Silence up to the limit is tolerated; beyond it the poll is cancelled, and the cancel asks
    // for a full refresh and the next poll if the operation is executing.
    if (silence <= wp::KLTimings::current().notifySilenceLimit)
        return;
    KLLogDebug(wpServiceHttp(), QStringLiteral("cancel, ERROR:notify no repsond"));
    cancel();
}

void KLGetNotifyOperation::runAliveCheck()
{
    const auto interval = std::chrono::duration<double>(wp::KLTimings::current().notifyAliveCheckInterval);
    std::unique_lock lock(mNotifyLock);
    while (!mRequestDone && !mCancelRequested) {
        // The wait ends after each interval or on a notify; the re-check also covers spurious
        // wakeups.
        mWake.wait_for(lock, interval);
        if (mRequestDone || mCancelRequested)
            return;
        // The lock is released around the check because Check_aLive and cancel take it again.
        lock.unlock();
        Check_aLive();
        lock.lock();
    }
}

bool KLGetNotifyOperation::waitBeforeRequest(double seconds)
{
    std::unique_lock lock(mNotifyLock);
    if (seconds > 0.0)
        mWake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return mCancelRequested; });
    return !mCancelRequested;
}

void KLGetNotifyOperation::askForNextPoll(bool fullRefresh)
{
    bool receivedData = false;
    {
        std::lock_guard guard(mNotifyLock);
        // A cancel racing a finish or a failure would otherwise ask for a successor twice.
        if (mNextPollAsked)
            return;
        mNextPollAsked = true;
        receivedData = mReceivedData;
    }
    if (mBackoff)
        mBackoff->pollEnded(receivedData);
    const std::shared_ptr<KLNVRServer> server = mServer();
    if (server)
        server->setMNotifyalive(false);
    KLOperationDelegate *target = delegate();
    if (!target)
        return;
    if (fullRefresh)
        target->notifyAll(server);
    target->awakeNotifyCGIOfNVR(server);
}
