#pragma once

#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>

class KLNotifyBackoff;

// The long poll of one server: holds "notify.cgi" open and turns the numeric
// lines the server writes into refreshes (1: status, at most every few
// seconds; 2: everything). Whenever it ends it asks its delegate for the next
// poll, exactly once, with a full refresh first when it ended by a failure or
// by silence.
//
// Threads: the request blocks the long-poll queue's thread, where the body
// chunks are read; failures arrive on the main thread; a small alive-check
// thread watches for silence while the request waits. A cancel from any of
// them, or from logout, ends the poll once.
class KLGetNotifyOperation : public KLWatchpostBaseOperation {
public:
    // `backoff` spaces the polls of one server after failures; may be null.
    explicit KLGetNotifyOperation(std::shared_ptr<KLNVRServer> server,
                                  std::shared_ptr<KLNotifyBackoff> backoff = nullptr);

    void start() override;
    // A poll cancelled before it started ends at its start, without request
    // and without asking for a successor.
    void cancel() override;
    void requestFinished(wp::HttpRequest &request) override;
    void requestFailed(wp::HttpRequest &request) override;

    // One chunk of the reply body, read by itself.
    void didReceiveData(const QByteArray &chunk);
    // Cancels the poll when it has been silent for too long.
    void Check_aLive();

private:
    void askForNextPoll(bool fullRefresh);
    // False when the poll was cancelled while it waited.
    bool waitBeforeRequest(double seconds);
    void runAliveCheck();
    void considerStatusRefresh();

    const std::shared_ptr<KLNotifyBackoff> mBackoff;
    std::mutex mNotifyLock;
    std::condition_variable mWake;
    bool mCancelRequested = false;
    bool mRequestDone = false;
    bool mNextPollAsked = false;
    bool mReceivedData = false;
    // Last sign of life, in seconds of a steady clock.
    double timeInterval = 0.0;
};
