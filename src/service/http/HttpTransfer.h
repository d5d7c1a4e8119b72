#pragma once

#include "service/http/HttpCredentialCache.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpRequestImpl.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>

namespace wp {

// One request's libcurl easy handle, configured from the request, and the
// response as it arrives. Runs on one thread: the caller's (perform) or the
// network thread's multi loop (handle).
class HttpTransfer {
public:
    explicit HttpTransfer(std::shared_ptr<HttpRequest> request);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    CURL *handle() const { return easy_.get(); }
    const std::shared_ptr<HttpRequest> &request() const { return request_; }

    // Runs the whole transfer on the calling thread.
    CURLcode perform();
    // Publishes the outcome of a transfer that ended with result and delivers
    // the finished callback here or posts the failure callback to the main
    // thread. Returns true when the request finished (any HTTP status).
    bool complete(CURLcode result);

    // "address:port" of a URL, the key of the trust store and the credential cache.
    static QString hostPortOf(const QUrl &url);
    static void ensureLibraryInitialized();

    int checkCertificate(int preverified, X509_STORE_CTX *store);

    // Network thread: lets a paused body carry on when its request asked.
    void resumeIfRequested();
    // How long the transfer may still stay silent before it times out;
    // whoever drives it must give curl a turn by then.
    std::chrono::milliseconds untilTimeOut() const;

private:
    struct EasyDeleter {
        void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
    };

    void configure();
    void configureAuthentication();
    std::size_t takeBody(const char *data, std::size_t size);
    void takeHeaderLine(QByteArray line);
    HttpFailure failureFor(CURLcode result) const;
    HttpAuthScheme schemeThatSucceeded() const;
    QString withoutSecrets(QString message) const;

    static std::size_t onBody(char *data, std::size_t size, std::size_t count, void *self);
    static std::size_t onHeader(char *data, std::size_t size, std::size_t count, void *self);
    // The inactivity time-out is ours rather than curl's low-speed limit,
    // which averages over a window and notices a stall seconds late.
    void noteReceived();
    int checkProgress(curl_off_t downloaded);

    static int onProgress(void *self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t);
    static CURLcode onSslContext(CURL *easy, void *sslContext, void *self);

    const std::shared_ptr<HttpRequest> request_;
    HttpRequestConfig config_;
    QString hostPort_;
    QString pinnedFingerprint_;
    bool streamsBody_ = false;
    bool sentBasicUpFront_ = false;
    bool asynchronous_ = false;
    bool receivePaused_ = false;

    using Clock = std::chrono::steady_clock;
    Clock::duration inactivityLimit_{};
    Clock::time_point lastReceived_;
    curl_off_t downloaded_ = 0;
    bool timedOut_ = false;

    std::unique_ptr<CURL, EasyDeleter> easy_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};

    int status_ = 0;
    QList<QPair<QByteArray, QByteArray>> headers_;
    bool challengedBasic_ = false;
    bool challengedDigest_ = false;
    QByteArray body_;
    QString certificateFingerprint_;
    bool certificateRejected_ = false;
    bool certificateMismatch_ = false;
};

} // namespace wp
