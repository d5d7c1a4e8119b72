#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

// The query that decides a login ("getparam.cgi"): it fills the server's name,
// model, version and build, creates or renames the channels and reports
// "notifyLoginSuccess" or "notifyLoginFail" (with the error) to its delegate.
// Transport failures give code 3 (refused credentials), 8 or 9 (the server's
// certificate, with its fingerprint) or 6 (anything else); a reply with an
// error status gives 7.
class KLGetParamOperation : public KLWatchpostBaseOperation {
public:
    using KLWatchpostBaseOperation::KLWatchpostBaseOperation;

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;
    void requestFailed(wp::HttpRequest &request) override;
    void requestFinishedWithErrorStatus(wp::HttpRequest &request) override;

    // Stores what the reply changes and reports the login result.
    KLReplyOutcome handleReply(const QByteArray &body);

private:
    // Reads the lines into the records; true when any field changed.
    bool readLines(const QStringList &lines);
    void reportFailure(int code, const QString &certificateFingerprint = QString());
};
