#pragma once

#include "service/core/KLError.h"
#include "service/operation/KLWatchpostBaseOperation.h"
#include "media/stream/KLNVRImageStreamParserDelegate.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class KLLogEvent;
class KLNVREncodedKPlayStreamParser;
class KLNVRServer;
class KLPlaybackRequestOperationDelegate;

// One command to a server playback session: a GET of "kplay.cgi" whose short
// text reply says whether the server took it (and, for an open, which session
// it opened). The outcome goes to exactly one of two actions, with the
// operation as argument.
//
// Threads: the queue's worker only hands the operation over to the main
// thread; the request is started there, the reply is read there and both
// actions run there. cancel() belongs to the main thread as well: a command
// cancelled before it started is never sent, and a cancelled operation runs
// no action afterwards, so a creator that cancels its commands on the way out
// hears nothing more from them.
//
// The "get" variant feeds its reply, the session's media, to its own kplay
// stream parser on the network thread and passes the parser's reports on to
// its request delegate; the end of the reply goes to playbackComeToEnd.
class KLPlaybackRequestOperation : public KLWatchpostBaseOperation, private KLNVRImageStreamParserDelegate {
public:
    using Action = std::function<void(KLPlaybackRequestOperation &)>;

    // Open by event record.
    static std::shared_ptr<KLPlaybackRequestOperation> openSessionWithEvent(std::shared_ptr<KLNVRServer> server,
                                                                             std::shared_ptr<KLLogEvent> event);
    // Open by time range.
    static std::shared_ptr<KLPlaybackRequestOperation>
    openSessionWithChannelID(std::shared_ptr<KLNVRServer> server, quint64 channelID, const QDateTime &startTime,
                             const QDateTime &endTime, bool alarmVideoOnly);
    // Open by interval; a negative interval stands for 85800 s.
    static std::shared_ptr<KLPlaybackRequestOperation> openSessionWithChannelID(std::shared_ptr<KLNVRServer> server,
                                                                                 quint64 channelID,
                                                                                 qint64 playbackTimeInterval);
    // A command on an open session. The argument is sent only with "seek",
    // "rseek" (as "seek_time") and "speed" (as "speed"), and only when not empty.
    static std::shared_ptr<KLPlaybackRequestOperation>
    controlPlaybackStreamWithSessionID(std::shared_ptr<KLNVRServer> server, const QString &sessionID,
                                       const QString &command, const QString &argument = QString());

    // The session's media as the reply of a "get" command.
    static std::shared_ptr<KLPlaybackRequestOperation> playbackStreamWithSessionID(std::shared_ptr<KLNVRServer> server,
                                                                                    const QString &sessionID);

    ~KLPlaybackRequestOperation() override;

    // The user text for a reply code.
    static QString localizedPlaybackErrorExplanationForCode(int code);

    // Set before the operation is queued.
    void setActionOnComplete(Action action);
    void setActionOnError(Action action);
    // The end of a "get" reply.
    void setPlaybackComeToEnd(Action action);

    void start() override;
    // Before start: the command will not be sent. While executing: the request
    // stops and the operation ends; no action runs either way.
    void cancel() override;
    // Ends a "get" command's reply and its parser's decoding thread; no report
    // follows once it returns.
    void stopDataParser();

    // Retained; set before the operation is queued.
    void setRequest_delegate(std::shared_ptr<KLPlaybackRequestOperationDelegate> delegate);

    QString sessionID() const;
    QString command() const { return mCommand; }
    int detailedErrorCode() const;
    KLError m_error() const;

    std::shared_ptr<KLLogEvent> m_event() const { return mEvent; }
    QDateTime beginTime() const { return mBeginTime; }
    QDateTime endTime() const { return mEndTime; }
    quint64 mChId() const { return mChId_; }
    qint64 time_interval() const { return mTimeInterval; }

private:
    enum class Phase { Created, Started, Executing, Ended };

    KLPlaybackRequestOperation(std::shared_ptr<KLNVRServer> server, QString sessionID, QString command);

    void startOnMainThread();
    void endOfStream();
    KLPlaybackRequestOperationDelegate *requestDelegate() const;

    void imageStreamParser(KLNVRImageStreamParser &parser, std::int64_t headerStatusCode) override;
    void imageStreamParserDidEncounterError(KLNVRImageStreamParser &parser) override;
    void imageStreamParserDidEncounterError(KLNVRImageStreamParser &parser, std::int64_t code) override;
    void imageStreamParser(KLNVRImageStreamParser &parser, const QImage &didReceiveEncodedFrameImage,
                           const QString &channelName, const QString &timeStampString,
                           const ImageInfo &imageInfo) override;
    void imageStreamParser(KLNVRImageStreamParser &parser, const QByteArray &didReceiveEncodedFrameAudio,
                           const AudioInfo &audioInfo) override;
    void readReply(const QByteArray &body);
    void fail(const KLError &error);
    void finish();
    // Ends the operation; false when it had already ended.
    bool end();

    const QString mCommand;
    std::shared_ptr<KLLogEvent> mEvent;
    QDateTime mBeginTime;
    QDateTime mEndTime;
    quint64 mChId_ = 0;
    qint64 mTimeInterval = 0;

    // Fed on the network thread while the request runs; stopped on the main
    // thread only after the request has been cancelled.
    std::unique_ptr<KLNVREncodedKPlayStreamParser> imageStreamParser_;
    std::shared_ptr<KLPlaybackRequestOperationDelegate> request_delegate;

    mutable std::mutex mLock;
    Phase mPhase = Phase::Created;
    QString mSessionID;
    int mDetailedErrorCode = 0;
    KLError mErrorValue;
    bool isActionOnComplete = false;
    Action actionOnComplete;
    Action actionOnError;
    Action playbackComeToEnd;
    std::shared_ptr<wp::HttpRequest> mRequest;
};
