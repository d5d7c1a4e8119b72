/*
 * Implements a request's configuration, start, cancel and result access, while HttpTransfer drives
 * the transfer itself. Two locks split the shared state: stateLock guards configuration and
 * results, and callbackLock guards the handlers so that cancel() can wait for a running callback.
 * The finished and body handlers run on the transfer's thread, the failure handler in a task
 * posted to the main thread, and each delivery path ends by releasing the handlers.
 */
#include "service/http/HttpRequest.h"

#include "service/core/MainThread.h"
#include "service/http/HttpNetworkThread.h"
#include "service/http/HttpRequestImpl.h"
#include "service/http/HttpTransfer.h"

#include <utility>

namespace wp {

// Returning false stops the transfer; a cancelled request stops it at once, and with no handler
// the transfer goes on.
bool HttpRequest::Impl::deliverBody(HttpRequest &request, const char *bytes, std::size_t size)
{
    std::lock_guard g(callbackLock);
    if (cancelled)
        return false;
    return !bodyHandler || bodyHandler(request, bytes, size);
}

void HttpRequest::Impl::deliverFinished(HttpRequest &request)
{
    {
        std::lock_guard g(callbackLock);
        if (!cancelled) {
            // Taken out of the member first, so the handler runs at most once.
            FinishedHandler handler = std::exchange(finishedHandler, nullptr);
            if (handler)
                handler(request);
        }
    }
    // Called after the lock scope ends, since it takes callbackLock itself.
    releaseHandlers();
}

void HttpRequest::Impl::postFailure(const std::shared_ptr<HttpRequest> &request)
{
    // The task holds the request by shared pointer, so the request stays alive until the main
    // thread runs it.
    MainThread::post([request] {
        Impl &d = *request->d;
        {
            std::lock_guard g(d.callbackLock);
            if (!d.cancelled) {
                FailedHandler handler = std::exchange(d.failedHandler, nullptr);
                if (handler)
                    handler(*request);
            }
        }
        d.releaseHandlers();
    });
}

void HttpRequest::Impl::releaseHandlers()
{
    FinishedHandler finished;
    FailedHandler failed;
    BodyDataHandler body;
    {
        std::lock_guard g(callbackLock);
        // Moved out under the lock but destroyed at the end of the function, after the lock is
        // released.
        finished = std::exchange(finishedHandler, nullptr);
        failed = std::exchange(failedHandler, nullptr);
        body = std::exchange(bodyHandler, nullptr);
    }
    // Whatever the handlers captured is destroyed here, outside the lock.
}

void HttpRequest::Impl::publishResponseHead(int status, const QList<QPair<QByteArray, QByteArray>> &responseHeaders)
{
    // Written under stateLock because the getters read these fields from other threads.
    std::lock_guard g(stateLock);
    statusCode = status;
    headers = responseHeaders;
}

void HttpRequest::Impl::publishResponseData(const QByteArray &bytes)
{
    std::lock_guard g(stateLock);
    data = bytes;
}

void HttpRequest::Impl::publishFailure(const HttpFailure &f)
{
    std::lock_guard g(stateLock);
    failure = f;
}

std::shared_ptr<HttpRequest> HttpRequest::create(const QUrl &url)
{
    // Plain new, because the constructor is private and std::make_shared could not reach it.
    return std::shared_ptr<HttpRequest>(new HttpRequest(url));
}

HttpRequest::HttpRequest(const QUrl &url) : d(std::make_unique<Impl>(url)) {}

HttpRequest::~HttpRequest() = default;

void HttpRequest::setCredentials(const QString &user, const QString &password)
{
    std::lock_guard g(d->stateLock);
    d->config.user = user;
    d->config.password = password;
    d->config.hasCredentials = true;
}

void HttpRequest::setBasicAuthUpFront(bool upFront)
{
    std::lock_guard g(d->stateLock);
    d->config.basicAuthUpFront = upFront;
}

void HttpRequest::setHttpVersion(HttpVersion version)
{
    std::lock_guard g(d->stateLock);
    d->config.httpVersion = version;
}

void HttpRequest::setTimeoutSeconds(double seconds)
{
    std::lock_guard g(d->stateLock);
    d->config.timeoutSeconds = seconds;
}

void HttpRequest::setAllowCompressedResponse(bool allow)
{
    std::lock_guard g(d->stateLock);
    d->config.allowCompressedResponse = allow;
}

void HttpRequest::setUseCookies(bool use)
{
    std::lock_guard g(d->stateLock);
    d->config.useCookies = use;
}

void HttpRequest::setKeepConnection(bool keep)
{
    std::lock_guard g(d->stateLock);
    d->config.keepConnection = keep;
}

void HttpRequest::setUserAgent(const QString &userAgent)
{
    std::lock_guard g(d->stateLock);
    d->config.userAgent = userAgent;
}

void HttpRequest::setFinishedHandler(FinishedHandler handler)
{
    std::lock_guard g(d->callbackLock);
    d->finishedHandler = std::move(handler);
}

void HttpRequest::setFailedHandler(FailedHandler handler)
{
    std::lock_guard g(d->callbackLock);
    d->failedHandler = std::move(handler);
}

void HttpRequest::setBodyDataHandler(BodyDataHandler handler)
{
    std::lock_guard g(d->callbackLock);
    d->bodyHandler = std::move(handler);
}

bool HttpRequest::startSynchronous()
{
    {
        std::lock_guard g(d->stateLock);
        // A request starts once; a second start of either kind returns here.
        if (d->started)
            return false;
        d->started = true;
    }
    // A request cancelled before it started never runs; its handlers are released so their
    // captures go.
    if (d->cancelled) {
        d->releaseHandlers();
        return false;
    }
    // The transfer runs on this thread; complete() receives perform()'s result, and its return
    // value is ours.
    HttpTransfer transfer(shared_from_this());
    return transfer.complete(transfer.perform());
}

void HttpRequest::startAsynchronous()
{
    {
        std::lock_guard g(d->stateLock);
        if (d->started)
            return;
        d->started = true;
        // Lets cancel() and resumeReceiving() know that the network loop must be woken.
        d->runsOnNetworkThread = true;
    }
    HttpNetworkThread::shared().add(shared_from_this());
}

void HttpRequest::cancel()
{
    // Set before taking callbackLock, so a callback that starts after the lock is released sees
    // the flag and does nothing.
    d->cancelled = true;
    // Waits for a callback running on another thread; from inside our own
    // callback the lock is already ours and this returns at once.
    { std::lock_guard g(d->callbackLock); }
    bool onNetworkThread = false;
    {
        std::lock_guard g(d->stateLock);
        onNetworkThread = d->runsOnNetworkThread;
    }
    if (onNetworkThread)
        HttpNetworkThread::shared().wake();
}

void HttpRequest::pauseReceiving()
{
    // Only raises a flag, with no lock and no wake-up.
    d->pauseRequested = true;
}

void HttpRequest::resumeReceiving()
{
    bool onNetworkThread = false;
    {
        std::lock_guard g(d->stateLock);
        onNetworkThread = d->runsOnNetworkThread;
    }
    if (!onNetworkThread)
        return;
    // The loop calls resumeIfRequested on every running transfer each round, so once wake() cuts
    // its poll short the flag is acted on.
    d->resumeRequested = true;
    HttpNetworkThread::shared().wake();
}

QUrl HttpRequest::url() const
{
    return d->url;
}

bool HttpRequest::isCancelled() const
{
    return d->cancelled;
}

int HttpRequest::responseStatusCode() const
{
    // Getters return copies taken under stateLock.
    std::lock_guard g(d->stateLock);
    return d->statusCode;
}

QByteArray HttpRequest::responseData() const
{
    std::lock_guard g(d->stateLock);
    return d->data;
}

QList<QPair<QByteArray, QByteArray>> HttpRequest::responseHeaders() const
{
    std::lock_guard g(d->stateLock);
    return d->headers;
}

HttpFailure HttpRequest::failure() const
{
    std::lock_guard g(d->stateLock);
    return d->failure;
}

} // namespace wp
