#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>
#include <QStringList>

// One listing of the server's recording-file tree through "rec_file.cgi":
// the hour directories of a day (step 0) or the files of one hour directory
// (step 1). The request is asynchronous, so the reply is read and reported
// on the HTTP client's network thread.
class KLGetRecFileOperation : public KLWatchpostBaseOperation {
public:
    static constexpr int kFunctionList = 0;
    static constexpr int kStepHourDirs = 0;
    static constexpr int kStepFiles = 1;

    KLGetRecFileOperation(int functionId, std::shared_ptr<KLNVRServer> server, int step);

    // "path=<directory path>": kept as savedParams and sent after
    // "func=<n>&" with the path percent-encoded ("/" kept), so that names the
    // server supplied cannot change the query. Ignored when null. Called
    // before the operation is queued.
    void setCgiParams(const QString &pathParams);
    QString savedParams() const { return savedParams_; }

    bool isAlarmOnly() const { return isAlarmOnly_; }
    void setIsAlarmOnly(bool alarmOnly) { isAlarmOnly_ = alarmOnly; }
    int mFuncId() const { return mFuncId_; }
    int mStep() const { return mStep_; }

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Reads a listing and reports the names it found (an empty reply reports nothing).
    KLReplyOutcome handleReply(const QByteArray &body);

    // The names of a listing: the text from column 37 of the lines that start
    // with "D" (step 0) or "F" (step 1), unless it holds a slash. Line 1 is
    // the status: when it is not 0 the listing failed (`failed` is set) and
    // only what line 0 gave counts.
    static QStringList namesFromListing(const QString &reply, int step, bool &failed);

private:
    void report(const QStringList &names);

    const int mFuncId_;
    const int mStep_;
    QString savedParams_;
    bool isAlarmOnly_ = false;
};
