#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>

namespace wp {

// Why a request failed. Callers branch on the kind, never on the text. The
// numbers are fixed: operations report them as error codes.
enum class HttpFailureKind {
    None = 0,
    RefusedCredentials = 1,   // the server still answered 401/407 after our credentials
    TimedOut = 2,             // nothing received for the request's time-out
    UntrustedCertificate = 3, // the TLS peer failed verification and nothing is pinned for its address
    ConnectionFailed = 4,     // refused, unreachable, reset
    Other = 5,
    CertificateMismatch = 6,  // a certificate is pinned for the address and the peer showed another
    HostNotFound = 7,         // the host name does not resolve
};

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::None;
    QString message;                 // never contains the URL or credentials
    // SHA-256 of the peer's leaf certificate (DER), "AB:CD:..." upper case;
    // set whenever the peer showed one, so always with the two certificate kinds.
    QString certificateFingerprint;
};

enum class HttpVersion { Http10, ClientDefault };

// One GET of the HTTP client layer.
//
// Threads: a synchronous request runs on the caller's thread; asynchronous
// requests all run on one shared network thread. The finished and body-data
// callbacks arrive on the thread that runs the request; the failure callback
// arrives on the main thread (wp::MainThread). After cancel() returns, no
// callback of this request runs any more (a callback already running on
// another thread completes first; cancel() waits for it). cancel() may be
// called from inside this request's own body-data callback, and a new
// request may be started there too.
//
// Credentials are answered to the server's challenge (Basic or Digest) and,
// once they have succeeded for an address:port, sent up front afterwards;
// setBasicAuthUpFront(true) sends them with Basic from the first request.
//
// TLS: peers are verified against the system store; a certificate whose
// SHA-256 fingerprint is pinned for the request's address:port (TlsTrustStore)
// is accepted instead. An unverifiable certificate where nothing is pinned
// fails with UntrustedCertificate, any certificate but the pinned one with
// CertificateMismatch; both carry the peer's fingerprint.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    using FinishedHandler = std::function<void(HttpRequest &)>;
    using FailedHandler = std::function<void(HttpRequest &)>;
    // Return false to stop the transfer (the same as cancel()).
    using BodyDataHandler = std::function<bool(HttpRequest &, const char *data, std::size_t size)>;

    static std::shared_ptr<HttpRequest> create(const QUrl &url);
    ~HttpRequest();
    HttpRequest(const HttpRequest &) = delete;
    HttpRequest &operator=(const HttpRequest &) = delete;

    // Configuration; only before start.
    void setCredentials(const QString &user, const QString &password);
    void setBasicAuthUpFront(bool upFront);
    void setHttpVersion(HttpVersion version);            // default Http10
    void setTimeoutSeconds(double seconds);              // fails once nothing arrived for this long; default 10
    void setAllowCompressedResponse(bool allow);         // default true (gzip inflated)
    void setUseCookies(bool use);                        // default false
    void setKeepConnection(bool keep);                   // default false
    void setUserAgent(const QString &userAgent);

    void setFinishedHandler(FinishedHandler handler);
    void setFailedHandler(FailedHandler handler);
    // With a body handler the body is streamed to it and not collected.
    void setBodyDataHandler(BodyDataHandler handler);

    // Blocks the calling thread until the request ends. Returns true when it
    // finished (any HTTP status); false on failure (the failure handler is
    // posted to the main thread) or cancel.
    bool startSynchronous();
    void startAsynchronous();
    void cancel();

    // Flow control of an asynchronous request's streamed body. From inside
    // the body-data callback, pauseReceiving() stops the transfer after the
    // chunk being delivered: nothing more is read from the server (which in
    // time stops sending) and the inactivity time-out does not run. From any
    // thread, resumeReceiving() carries on reading. Synchronous requests
    // ignore both.
    void pauseReceiving();
    void resumeReceiving();

    QUrl url() const;
    bool isCancelled() const;
    int responseStatusCode() const;
    QByteArray responseData() const;
    QList<QPair<QByteArray, QByteArray>> responseHeaders() const;
    HttpFailure failure() const;

private:
    explicit HttpRequest(const QUrl &url);
    struct Impl;
    friend class HttpNetworkThread;
    friend class HttpTransfer;
    std::unique_ptr<Impl> d;
};

} // namespace wp
