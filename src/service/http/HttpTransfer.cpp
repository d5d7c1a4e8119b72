#include "service/http/HttpTransfer.h"

#include "service/http/HttpCookieJar.h"
#include "service/http/TlsTrustStore.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace wp {
namespace {

// The longest a synchronous transfer waits for the network before curl gets
// a turn: a cancel from another thread is noticed within it.
constexpr std::chrono::milliseconds kLongestWait{1000};

int transferIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// OpenSSL calls this for every certificate of the peer's chain; it finds the
// transfer through the SSL context that onSslContext tagged.
int verifyCertificate(int preverified, X509_STORE_CTX *store)
{
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *transfer = ssl ? static_cast<HttpTransfer *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), transferIndex()))
                         : nullptr;
    return transfer ? transfer->checkCertificate(preverified, store) : preverified;
}

QString fingerprintOf(X509 *certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex(':').toUpper());
}

bool isAuthRefusal(int status)
{
    return status == 401 || status == 407;
}

} // namespace

void HttpTransfer::ensureLibraryInitialized()
{
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialized;
}

QString HttpTransfer::hostPortOf(const QUrl &url)
{
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.host() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}

HttpTransfer::HttpTransfer(std::shared_ptr<HttpRequest> request) : request_(std::move(request))
{
    ensureLibraryInitialized();
    HttpRequest::Impl &d = *request_->d;
    {
        std::lock_guard g(d.stateLock);
        config_ = d.config;
        asynchronous_ = d.runsOnNetworkThread;
    }
    {
        std::lock_guard g(d.callbackLock);
        streamsBody_ = static_cast<bool>(d.bodyHandler);
    }
    hostPort_ = hostPortOf(d.url);
    pinnedFingerprint_ = TlsTrustStore::shared().pinnedFingerprint(hostPort_);

    easy_.reset(curl_easy_init());
    if (!easy_)
        throw std::bad_alloc();
    configure();
}

HttpTransfer::~HttpTransfer() = default;

namespace {

// Names in the reserved "invalid" domain never resolve (RFC 6761): they fail
// as not found without a question to any name server.
bool neverResolves(const QString &host)
{
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

int refuseToResolve(void *, void *, void *)
{
    return 1;
}

} // namespace

void HttpTransfer::configure()
{
    CURL *easy = easy_.get();
    if (neverResolves(request_->d->url.host()))
        curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &refuseToResolve);
    curl_easy_setopt(easy, CURLOPT_URL, request_->d->url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     config_.httpVersion == HttpVersion::Http10 ? long(CURL_HTTP_VERSION_1_0)
                                                                : long(CURL_HTTP_VERSION_NONE));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, config_.userAgent.toUtf8().constData());

    // The time-out counts time since the last byte received, not the length
    // of the transfer: endless media streams run for hours.
    // A time-out that is not positive would end every transfer at once; it means the shortest, 1 s.
    const double seconds = config_.timeoutSeconds > 0 ? std::min(config_.timeoutSeconds, 1e6) : 1.0;
    inactivityLimit_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    lastReceived_ = Clock::now();
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, long(std::ceil(seconds * 1000))));

    if (config_.allowCompressedResponse)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (config_.useCookies) {
        curl_easy_setopt(easy, CURLOPT_SHARE, HttpCookieJar::shared().handle());
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    if (!config_.keepConnection) {
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
    configureAuthentication();

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    // The progress callback runs at every turn curl gets, silent or not: it
    // notices a cancel and measures the silence.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

    // Servers are verified against the system store rather than accepted
    // blindly; a self-signed server certificate is accepted only when the user
    // has pinned its exact fingerprint for this address:port. The pin then
    // identifies the certificate, so host-name checking is off for that
    // request (such certificates rarely name the address they are reached at).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, pinnedFingerprint_.isEmpty() ? 2L : 0L);
    // A resumed session would skip verification, and with it the fingerprint.
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &HttpTransfer::onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
}

void HttpTransfer::configureAuthentication()
{
    if (!config_.hasCredentials)
        return;
    CURL *easy = easy_.get();
    curl_easy_setopt(easy, CURLOPT_USERNAME, config_.user.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, config_.password.toUtf8().constData());
    // With a single scheme curl answers up front (Basic) or at the first
    // challenge (Digest); with both it asks the server first.
    const HttpAuthScheme known = HttpCredentialCache::shared().schemeFor(hostPort_);
    long schemes = CURLAUTH_BASIC | CURLAUTH_DIGEST;
    if (config_.basicAuthUpFront || known == HttpAuthScheme::Basic) {
        schemes = CURLAUTH_BASIC;
        sentBasicUpFront_ = true;
    } else if (known == HttpAuthScheme::Digest) {
        schemes = CURLAUTH_DIGEST;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, schemes);
}

CURLcode HttpTransfer::perform()
{
    // A multi handle of our own rather than curl_easy_perform, whose waits of
    // up to a second would let the time-out fire that much late.
    struct MultiDeleter {
        void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
    };
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy_.get()) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (!done)
            curl_multi_poll(multi.get(), nullptr, 0, int(std::min(untilTimeOut(), kLongestWait).count()), nullptr);
    }
    curl_multi_remove_handle(multi.get(), easy_.get());
    return result;
}

bool HttpTransfer::complete(CURLcode result)
{
    HttpRequest::Impl &d = *request_->d;
    if (request_->isCancelled()) {
        d.releaseHandlers();
        return false;
    }
    const HttpFailure failure = failureFor(result);
    if (failure.kind == HttpFailureKind::None) {
        if (config_.hasCredentials)
            HttpCredentialCache::shared().remember(hostPort_, schemeThatSucceeded());
        d.publishResponseData(body_);
        d.deliverFinished(*request_);
        return !request_->isCancelled();
    }
    if (failure.kind == HttpFailureKind::RefusedCredentials)
        HttpCredentialCache::shared().forget(hostPort_);
    d.publishFailure(failure);
    HttpRequest::Impl::postFailure(request_);
    return false;
}

HttpFailure HttpTransfer::failureFor(CURLcode result) const
{
    HttpFailure failure;
    failure.certificateFingerprint = certificateFingerprint_;
    if (result == CURLE_OK) {
        if (isAuthRefusal(status_)) {
            failure.kind = HttpFailureKind::RefusedCredentials;
            failure.message = QStringLiteral("The server refused the credentials (HTTP %1)").arg(status_);
        }
        return failure;
    }

    if (timedOut_) {
        failure.kind = HttpFailureKind::TimedOut;
        failure.message = QStringLiteral("Nothing received for %1 s").arg(config_.timeoutSeconds);
        return failure;
    }
    const char *detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
    failure.message = withoutSecrets(QString::fromUtf8(detail));
    if (certificateMismatch_) {
        failure.kind = HttpFailureKind::CertificateMismatch;
        return failure;
    }
    if (certificateRejected_ || result == CURLE_PEER_FAILED_VERIFICATION) {
        failure.kind = HttpFailureKind::UntrustedCertificate;
        return failure;
    }
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        failure.kind = HttpFailureKind::TimedOut;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        failure.kind = HttpFailureKind::HostNotFound;
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
        failure.kind = HttpFailureKind::ConnectionFailed;
        break;
    default:
        failure.kind = HttpFailureKind::Other;
        break;
    }
    return failure;
}

HttpAuthScheme HttpTransfer::schemeThatSucceeded() const
{
    if (isAuthRefusal(status_))
        return HttpAuthScheme::None;
    if (sentBasicUpFront_)
        return HttpAuthScheme::Basic;
    // curl answers with the strongest scheme the server offered.
    if (challengedDigest_)
        return HttpAuthScheme::Digest;
    if (challengedBasic_)
        return HttpAuthScheme::Basic;
    return HttpAuthScheme::None;
}

// curl's messages name at most the host and port, but a message must never
// carry the rest of the URL or the credentials, whatever curl's version says.
QString HttpTransfer::withoutSecrets(QString message) const
{
    const QUrl &url = request_->d->url;
    const QString secrets[] = {url.toString(), QString::fromLatin1(url.toEncoded()), url.query(QUrl::FullyEncoded),
                               url.query(QUrl::FullyDecoded), config_.password, config_.user};
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            message.replace(secret, QLatin1String("..."));
    }
    return message;
}

std::size_t HttpTransfer::takeBody(const char *data, std::size_t size)
{
    noteReceived();
    if (request_->isCancelled())
        return CURL_WRITEFUNC_ERROR;
    // The body of a refusal is the server's error page, not the content asked for.
    if (isAuthRefusal(status_))
        return size;
    if (!streamsBody_) {
        body_.append(data, qsizetype(size));
        return size;
    }
    if (!request_->d->deliverBody(*request_, data, size)) {
        request_->cancel();
        return CURL_WRITEFUNC_ERROR;
    }
    // Pausing from inside the write callback keeps this chunk consumed; curl
    // holds whatever else it has read until the transfer carries on.
    if (request_->d->pauseRequested.exchange(false) && asynchronous_
        && curl_easy_pause(easy_.get(), CURLPAUSE_RECV) == CURLE_OK)
        receivePaused_ = true;
    return size;
}

void HttpTransfer::resumeIfRequested()
{
    if (!request_->d->resumeRequested.exchange(false) || !receivePaused_)
        return;
    receivePaused_ = false;
    // The silence of the pause was ours, not the server's.
    noteReceived();
    // May deliver held body data at once, and the handler may pause again.
    curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
}

std::chrono::milliseconds HttpTransfer::untilTimeOut() const
{
    if (receivePaused_)
        return std::chrono::milliseconds::max();
    const auto left = lastReceived_ + inactivityLimit_ - Clock::now();
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(left));
}

void HttpTransfer::noteReceived()
{
    lastReceived_ = Clock::now();
}

int HttpTransfer::checkProgress(curl_off_t downloaded)
{
    if (request_->isCancelled())
        return 1;
    // Counts received body bytes before inflating, which the body callback may not see yet.
    if (downloaded != downloaded_) {
        downloaded_ = downloaded;
        noteReceived();
    }
    if (receivePaused_ || Clock::now() - lastReceived_ < inactivityLimit_)
        return 0;
    timedOut_ = true;
    return 1;
}

void HttpTransfer::takeHeaderLine(QByteArray line)
{
    noteReceived();
    line = line.trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response (after a challenge or an interim reply) replaces the last one's headers.
        const QList<QByteArray> parts = line.split(' ');
        status_ = parts.size() > 1 ? parts.at(1).toInt() : 0;
        headers_.clear();
        return;
    }
    if (line.isEmpty()) {
        if (status_ >= 200)
            request_->d->publishResponseHead(status_, headers_);
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    headers_.append({name, value});
    if (isAuthRefusal(status_)
        && (name.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0
            || name.compare("Proxy-Authenticate", Qt::CaseInsensitive) == 0)) {
        const QByteArray scheme = value.split(' ').constFirst();
        challengedBasic_ |= scheme.compare("Basic", Qt::CaseInsensitive) == 0;
        challengedDigest_ |= scheme.compare("Digest", Qt::CaseInsensitive) == 0;
    }
}

int HttpTransfer::checkCertificate(int preverified, X509_STORE_CTX *store)
{
    if (certificateFingerprint_.isEmpty())
        certificateFingerprint_ = fingerprintOf(X509_STORE_CTX_get0_cert(store));
    if (pinnedFingerprint_.isEmpty()) {
        certificateRejected_ |= !preverified;
        return preverified;
    }
    // A pinned address accepts its pinned certificate and nothing else, even
    // one the system store would vouch for, since host names are not checked.
    if (certificateFingerprint_ == pinnedFingerprint_) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    certificateMismatch_ = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

std::size_t HttpTransfer::onBody(char *data, std::size_t size, std::size_t count, void *self)
{
    return static_cast<HttpTransfer *>(self)->takeBody(data, size * count);
}

std::size_t HttpTransfer::onHeader(char *data, std::size_t size, std::size_t count, void *self)
{
    static_cast<HttpTransfer *>(self)->takeHeaderLine(QByteArray(data, qsizetype(size * count)));
    return size * count;
}

int HttpTransfer::onProgress(void *self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    return static_cast<HttpTransfer *>(self)->checkProgress(downloaded);
}

CURLcode HttpTransfer::onSslContext(CURL *, void *sslContext, void *self)
{
    auto *context = static_cast<SSL_CTX *>(sslContext);
    SSL_CTX_set_ex_data(context, transferIndex(), self);
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), &verifyCertificate);
    return CURLE_OK;
}

} // namespace wp
