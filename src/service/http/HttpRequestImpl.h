#pragma once

#include "service/http/HttpRequest.h"

#include <atomic>
#include <mutex>

namespace wp {

// What a request is told before it starts; copied once when it starts.
struct HttpRequestConfig {
    QString user;
    QString password;
    bool hasCredentials = false;
    bool basicAuthUpFront = false;
    HttpVersion httpVersion = HttpVersion::Http10;
    double timeoutSeconds = 10.0;
    bool allowCompressedResponse = true;
    bool useCookies = false;
    bool keepConnection = false;
    QString userAgent = QStringLiteral("Watchpost");
};

// State shared by the request's owner, the thread running its transfer and
// the main thread (failure delivery). Two locks with separate jobs:
// - stateLock guards the configuration and the response; it is never held
//   while a callback runs, so callbacks may read the response freely;
// - callbackLock is held while a callback runs. cancel() takes it once after
//   raising the flag, which makes it wait for a callback running on another
//   thread; it is recursive so that a callback may cancel its own request.
struct HttpRequest::Impl {
    explicit Impl(const QUrl &u) : url(u) {}

    // Returns false when the transfer must stop (cancelled or refused by the handler).
    bool deliverBody(HttpRequest &request, const char *data, std::size_t size);
    void deliverFinished(HttpRequest &request);
    static void postFailure(const std::shared_ptr<HttpRequest> &request);
    // Drops the handlers (they may hold references back to the request's owner).
    void releaseHandlers();

    void publishResponseHead(int statusCode, const QList<QPair<QByteArray, QByteArray>> &headers);
    void publishResponseData(const QByteArray &data);
    void publishFailure(const HttpFailure &failure);

    const QUrl url;

    mutable std::mutex stateLock;
    HttpRequestConfig config;
    bool started = false;
    bool runsOnNetworkThread = false;
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray data;
    HttpFailure failure;

    std::atomic<bool> cancelled{false};
    // Flow control, applied by the thread that runs the transfer.
    std::atomic<bool> pauseRequested{false};
    std::atomic<bool> resumeRequested{false};

    std::recursive_mutex callbackLock;
    FinishedHandler finishedHandler;
    FailedHandler failedHandler;
    BodyDataHandler bodyHandler; // when set at start, the body goes here instead of into data
};

} // namespace wp
