#pragma once

#include "service/core/KLError.h"
#include "service/operation/KLReplyOutcome.h"
#include "service/operation/Operation.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class KLNVRChannel;
class KLNVRServer;
class KLOperationDelegate;

namespace wp {
class HttpRequest;
struct HttpFailure;
}

// Domain of the errors copied from a failed HTTP request; the code is the
// request's wp::HttpFailureKind.
inline const QString KLHttpRequestErrorDomain = QStringLiteral("KLHttpRequestErrorDomain");
// Domain of the errors of a reply that came with an HTTP status that is no
// success; the code is that status.
inline const QString KLHttpStatusErrorDomain = QStringLiteral("KLHttpStatusErrorDomain");

// Base of every queued call to a recording server's CGI web API: URL form,
// execution states, cancellation, reply reading and the session-id login.
//
// Threads: start() and a synchronous request's finished callback run on the
// queue's worker thread; failures arrive on the main thread, and cancel() may
// come from there (or from a queue) while the worker is inside its request.
// State, error and request in flight are therefore guarded by one mutex, and
// the operation ends exactly once, whichever thread gets there first.
class KLWatchpostBaseOperation : public wp::Operation {
public:
    KLWatchpostBaseOperation();
    explicit KLWatchpostBaseOperation(std::shared_ptr<KLNVRServer> server);
    ~KLWatchpostBaseOperation() override;

    // Subclasses call it first, then build and send their request.
    void start() override;
    // Ignored unless executing; records code 4 unless an error is already recorded.
    void cancel() override;
    // Ends an executing operation without recording an error.
    void finish();

    // "scheme://address:port/cgi-bin/<command>" for the operation's server.
    QString urlStringWithCGICommand(const QString &command) const;

    // Bound to the requests made with makeRequest(). The default of
    // requestFinished ends the operation; requestFailed keeps a copy of the
    // request's error and cancels. A reply with an error status (see
    // hasErrorStatus) reaches requestFinishedWithErrorStatus instead of
    // requestFinished; its default keeps the status as the error and cancels.
    virtual void requestFinished(wp::HttpRequest &request);
    virtual void requestFailed(wp::HttpRequest &request);
    virtual void requestFinishedWithErrorStatus(wp::HttpRequest &request);

    // A reply whose status is 300 or above answers no query, whatever its
    // body: a redirection (never followed), a refusal or the server's own
    // error page, which read as an answer could pass for "nothing there".
    static bool hasErrorStatus(const wp::HttpRequest &request);

    // Text between startNeedle and endNeedle, or with containNeedle the block
    // including both; spaces and tabs trimmed; null when either is missing.
    static QString extractString(const QString &content, const QString &startNeedle, qint64 skipForward,
                                 const QString &endNeedle, bool containNeedle);
    // The number in "<return>...</return>": an optional minus sign and the
    // digits after leading spaces, 0 without digits; -1 without the element.
    static int extractReturnCodeFromContent(const QString &content);
    // Reads a reply made of per-channel "<chN>...</chN>" blocks, N the
    // channel's sort order: an empty one cancels, one whose return code is not
    // 0 finishes with nothing read; otherwise every channel of the server that
    // has a block gets it (tags included), in the server's order.
    KLReplyOutcome readChannelBlocks(
        const QByteArray &body,
        const std::function<void(const std::shared_ptr<KLNVRChannel> &channel, const QString &block)> &apply) const;
    // The error of the operation domain with the code's description (3, 4,
    // 6, 7, and the certificate codes 8 and 9 of KLError.h).
    static KLError operationError(int code);
    // A request's failure as an error of KLHttpRequestErrorDomain.
    static KLError httpError(const wp::HttpFailure &failure);
    // A reply's error status as an error of KLHttpStatusErrorDomain.
    static KLError statusError(int statusCode);

    // The server's session id, logging in first on servers of the newer
    // family; null when there is none.
    QString getAuthSid();

    QString serverIPAddress() const;
    qint64 serverPort() const;
    std::shared_ptr<KLNVRServer> mServer() const { return mServer_; }

    KLOperationDelegate *delegate() const;
    void setDelegate(KLOperationDelegate *delegate);
    QString cgiParams() const;
    void setCgiParams(const QString &params);
    int chIdx() const;
    void setChIdx(int index);
    KLError mError() const;
    QUrl mUrl() const;

    // The class name as the log lines show it.
    QString className() const;

protected:
    void setMError(const KLError &error);
    // Sends the command followed by the query text as a synchronous request of
    // makeRequest(); an operation without a query has nothing to ask and cancels.
    void sendQuery(const QString &command);
    // Ends the operation the way its reply handling decided.
    void endWith(KLReplyOutcome outcome)
    {
        if (outcome == KLReplyOutcome::Finish)
            finish();
        else
            cancel();
    }
    // A request of the operation's conventions for the URL: request time-out,
    // HTTP/1.0, the server's credentials, finished and failed callbacks bound
    // to this operation (which the request keeps alive while it runs). It
    // becomes the request in flight; when the operation has already ended it
    // comes back cancelled, so starting it does nothing.
    std::shared_ptr<wp::HttpRequest> makeRequest(const QUrl &url);

private:
    enum class State { Created, Executing, Ended };
    // With mLock held: leaves the executing state and hands back the request
    // in flight, to be cancelled outside the lock.
    std::shared_ptr<wp::HttpRequest> endLocked();
    // Whether `request` is still the request in flight; it stops being so.
    bool takeRequest(wp::HttpRequest &request);

    const std::shared_ptr<KLNVRServer> mServer_;
    mutable std::mutex mLock;
    State mState = State::Created;
    KLOperationDelegate *mDelegate = nullptr;
    QString mCgiParams;
    int mChIdx = 0;
    QUrl mUrl_;
    KLError mError_;
    std::shared_ptr<wp::HttpRequest> mHTTPRequest;
};
