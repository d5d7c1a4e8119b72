#pragma once

#include "service/dataservice/KLOperationDelegate.h"
#include "service/operation/DelayedCalls.h"
#include "service/operation/OperationQueue.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KLCommandSequence;
class KLDataServiceDelegate;
class KLGetRecFileOperation;
class KLNVRLogEventManager;
class KLNVRLogEventManagerDelegate;
class KLNVRServer;
class KLNotifyBackoff;
class KLPTZControlOperation;
class KLWatchpostBaseOperation;

// The one process-wide object through which the windows reach the recording
// servers: it keeps the logged-in servers, the operation queues, the listeners
// and the event-log store, turns requests into queued server operations, runs
// the login chain on their reports and passes the changes on to the listeners.
//
// Threads: created and driven from the main thread (add, logout, listeners);
// operation reports arrive on queue threads, the HTTP client's network thread
// and the main thread. The server table, the listener list and the login wait
// are guarded by one lock; listeners are called on the main thread, on a
// snapshot of the list, and only while they are still registered.
//
// A server is "current" while the table holds that very record. Reports about
// any other server (one whose login failed, or one left over from before a
// logout, even under the same address and port) start nothing and reach no
// listener.
class KLDataService : public KLOperationDelegate {
public:
    // How often a failed event-log query is asked again before the listeners
    // hear that the log could not be read.
    static constexpr int kLogQueryRetries = 3;

    // The map that schedules a momentary PTZ move's stop: "nvr" and "channelId".
    struct PtzStopParams {
        std::shared_ptr<KLNVRServer> nvr;
        std::optional<qint64> channelId;
    };

    // Created on the first call, which must come from the main thread.
    static KLDataService &sharedInstance();
    // Main thread, before the process ends: logs out, then runs the work the
    // queues post to the main thread until none of them holds an operation,
    // for at most `limit`; false when some still run then. An operation left
    // running would use process-wide objects while the exit destroys them.
    // Does nothing when the service was never made.
    static bool logoutAndWaitBeforeExit(std::chrono::milliseconds limit);

    KLDataService(const KLDataService &) = delete;
    KLDataService &operator=(const KLDataService &) = delete;

    // False when the listener is already registered. Held until removed.
    bool addListener(const std::shared_ptr<KLDataServiceDelegate> &listener);
    void removeListener(const std::shared_ptr<KLDataServiceDelegate> &listener);

    // Starts a login. False (and nothing changes) for a null server, one
    // without address, or an address and port already in the table.
    bool addServer(const std::shared_ptr<KLNVRServer> &server);
    std::shared_ptr<KLNVRServer> getNVRWithIP(const QString &address, qint64 port) const;
    // Main thread. Gives up a login the user no longer waits for: the server
    // leaves the table, its waiting operations are dropped and its running
    // ones cancelled, and nothing more about it reaches the listeners. False
    // (nothing changes) when the table does not hold that very record.
    bool abandonLogin(const std::shared_ptr<KLNVRServer> &server);

    bool registerLogEventManagerListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener);
    void unregisterLogEventManagerListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener);
    KLNVRLogEventManager &logEventManager() const { return *mLogEventManager; }

    // Main thread. Forgets every server and listener and stops what runs for
    // them; always true.
    bool logoutAndUnregister(const std::shared_ptr<KLDataServiceDelegate> &listener);

    // Queues an event-log query for news of the server. While one is waiting
    // or running, its window may end before this news: one more query is
    // owed, however much news comes, and runs once that one is over, unless
    // that one fixed its window after the news.
    void queryLogInfo(const std::shared_ptr<KLNVRServer> &server);
    // Removes the camera assigned to the channel with that sort order.
    void removeNVRCameraServer(qint32 channelSortOrder, const std::shared_ptr<KLNVRServer> &server);
    void requestStopPtzControl(const PtzStopParams &params);
    // Open the camera-settings page of the channel (0-based sort order) to
    // add or edit its camera, with the server's session id.
    void addNVRCameraServer(qint32 channelSortOrder, const std::shared_ptr<KLNVRServer> &server);
    void editNVRCameraServer(qint32 channelSortOrder, const std::shared_ptr<KLNVRServer> &server);

    // The recording files (normal or alarm) and the camera-edge spans of the
    // channel numbered `channelNumber` from 1: of today, or of the day before
    // `endDate` and the day of it (days of the user's calendar). Files are
    // announced on the HTTP client's network thread, spans on the query's
    // thread, each through the listeners' recording handlers; once none
    // waits or runs, the listeners hear notifyRecordingListsFinished on the
    // thread where the last one ended.
    void qurey24hourRecFilesOfChannelIdx(qint32 channelNumber, const std::shared_ptr<KLNVRServer> &server,
                                         bool isAlarmOnly);
    void qurey24hourRecFilesOfChannelIdx(qint32 channelNumber, const std::shared_ptr<KLNVRServer> &server,
                                         const QDateTime &endDate, bool isAlarmOnly);

    // Operations waiting or running on the general and event-log queues: 0
    // once a login chain or refresh has run its course (the long poll and the
    // recording lists are not counted).
    int pendingOperationCount() const;
    // Main thread. What a login or a refresh set off has run its course: no
    // operation waits or runs on the general and event-log queues, and none
    // is owed later (a channel pass due once the general queue drains, a
    // status refresh, event-log query or PTZ stop waiting for its time).
    // Only news from the server, or a manual-recording command's status read,
    // starts more.
    bool isQuiet() const;
    // Recording-file listings waiting or running.
    int pendingRecordingListCount() const;
    // No operation waits or runs on any queue, the long poll included, and
    // no queue thread is still finishing one.
    bool isIdle() const;

    // How the operations report (KLOperationDelegate).
    void NVRInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &server,
                               const QString &event, const std::optional<KLError> &object) override;
    void ChannelInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &server,
                                   qint64 channelId, const QString &event) override;
    void notifyAll(const std::shared_ptr<KLNVRServer> &server) override;
    void notifyStatus(const std::shared_ptr<KLNVRServer> &server) override;
    // One refresh per server waits, however many notices came too soon.
    void notifyStatusLater(const std::shared_ptr<KLNVRServer> &server, double delaySeconds) override;
    void awakeNotifyCGIOfNVR(const std::shared_ptr<KLNVRServer> &server) override;
    void updateLogInfoOfNVR(const std::shared_ptr<KLNVRServer> &server,
                            const QList<std::shared_ptr<KLLogEvent>> &logEvents) override;
    // The query is owed again, once its window may be a second long.
    void logQueryTooSoon(const std::shared_ptr<KLNVRServer> &server) override;
    // Asks again after a pause that doubles with each failure in a row; after
    // kLogQueryRetries tries the listeners hear notifyEventLogUnreadable.
    void logQueryFailed(const std::shared_ptr<KLNVRServer> &server, const KLError &reason) override;
    // A command 23 (momentary move) is stopped by a command 24 a second later,
    // unless the user logs out first.
    void requestPtzControl(const std::shared_ptr<KLNVRServer> &server, qint64 channelId, qint64 command,
                           qint64 argument1, qint64 argument2) override;
    void requestMrecControl(const std::shared_ptr<KLNVRServer> &server, qint64 channelId, qint64 command) override;
    // The status read after a manual-recording command tells the channel's
    // listeners, once it is over, that the command ended; a failed command
    // tells them at once.
    void notifyStatusAfterManualRecording(const std::shared_ptr<KLNVRServer> &server, qint64 channelId) override;
    void manualRecordingCommandEnded(const std::shared_ptr<KLNVRServer> &server, qint64 channelId) override;
    void notifyRecFileHourDirs(const QStringList &hourDirs, const QString &pathParams,
                               const std::shared_ptr<KLNVRServer> &server, bool isAlarmOnly) override;
    void notifyRecFiles(const QStringList &fileNames, const QString &inPath, qint64 channelIdx,
                        const std::shared_ptr<KLNVRServer> &server, bool isAlarmOnly) override;
    void notifyEdgeRecordingDataOfNVR(const std::shared_ptr<KLNVRServer> &server, qint64 chIdx,
                                      const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &data,
                                      quint64 generation) override;

private:
    using ListenerCall = std::function<void(KLDataServiceDelegate &)>;

    KLDataService();
    ~KLDataService() override;

    static QString serverKey(const KLNVRServer &server);
    bool isCurrent(const std::shared_ptr<KLNVRServer> &server) const;
    // "user=<name>", the name percent-encoded.
    static QString userQuery(const KLNVRServer &server);
    // Queues the status query and the event-log query; the status query
    // follows a manual-recording command of that channel when one is given.
    void queueStatusRead(const std::shared_ptr<KLNVRServer> &server, std::optional<qint64> manualRecordingChannel);
    // Queues the operations on the general queue, with the service as their
    // delegate, when the server is current; false (nothing queued) otherwise.
    bool queueIfCurrent(const std::shared_ptr<KLNVRServer> &server,
                        std::initializer_list<std::shared_ptr<KLWatchpostBaseOperation>> operations);

    // Queues a channel-connection pass for every server whose change notice
    // found the general queue busy, once that queue holds nothing.
    void queueDuePasses();
    // With mLock held.
    void queueLogQuery(const std::shared_ptr<KLNVRServer> &server);
    // Once the event-log queue holds nothing: queues the first owed query
    // whose window is a second long, and looks again when the others' are.
    void queueOwedLogQuery();
    // With mLock held: one look per server, `delayMs` from now.
    void scheduleOwedLogQueryCheck(const QString &key, qint64 delayMs);
    // The failed query's server is asked again `delaySeconds` from now.
    void scheduleLogQueryRetry(const std::shared_ptr<KLNVRServer> &server, double delaySeconds);

    // What a login's result changes in the service, before it is told.
    void loginSucceeded(const std::shared_ptr<KLNVRServer> &server);
    void loginFailed(const std::shared_ptr<KLNVRServer> &server);
    // After the success is told: the channel-connection pass and the permissions.
    void queueLoginChain(const std::shared_ptr<KLNVRServer> &server);
    void queueChannelFollowUps(const std::shared_ptr<KLNVRServer> &server);
    void permissionsProcessed(const std::shared_ptr<KLNVRServer> &server);
    bool isSetUpWithPtz(const std::shared_ptr<KLNVRServer> &server, qint64 channelId) const;
    void schedulePtzStop(const std::shared_ptr<KLNVRServer> &server, qint64 channelId);
    // Queues the command behind the channel's earlier commands, so that they
    // reach the server in the order they were given.
    bool queuePtzCommand(const std::shared_ptr<KLNVRServer> &server, qint64 channelId,
                         const std::shared_ptr<KLPTZControlOperation> &operation);
    void queryRecFilesOfDay(qint32 channelNumber, const std::shared_ptr<KLNVRServer> &server, const QDate &day,
                            bool isAlarmOnly, quint64 generation);
    // On the recording-list queue, when the server is current.
    bool queueRecFileListing(const std::shared_ptr<KLNVRServer> &server,
                             const std::shared_ptr<KLGetRecFileOperation> &listing);

    // Calls `call` on every listener, in list order, on the main thread.
    void deliver(const ListenerCall &call);
    void deliverServerEvent(const std::shared_ptr<KLNVRServer> &server, const QString &event,
                            const std::optional<KLError> &object);
    void deliverChannelEvent(const std::shared_ptr<KLNVRServer> &server, qint64 channelId, const QString &event);
    bool isListener(const KLDataServiceDelegate *listener) const;
    // Calls `call` on every listener, in list order, on the calling thread.
    void deliverHere(const ListenerCall &call);

    wp::OperationQueue mOperationQueue;
    wp::OperationQueue mQueryLogQueue;
    wp::OperationQueue mNotifyQueue;
    wp::OperationQueue mQueryTimeDisplayQueue;
    const std::unique_ptr<KLNVRLogEventManager> mLogEventManager;
    // Pending momentary-move stops; main thread only.
    wp::DelayedCalls mDelayedCalls;

    mutable std::mutex mLock;
    // A vector, so that every copy taken under the lock is one of its own: a
    // copy-on-write list would share its storage with the copy that listeners
    // are called on outside the lock while the main thread adds and removes.
    std::vector<std::shared_ptr<KLDataServiceDelegate>> mArrayListeners;
    QHash<QString, std::shared_ptr<KLNVRServer>> mDictionaryServers;
    QHash<QString, std::shared_ptr<KLNotifyBackoff>> mNotifyBackoffs;
    // Keys of the servers owed a channel-connection pass: a change notice
    // came while the general queue was busy. One pass each, however many
    // notices came, once the queue has drained.
    QSet<QString> mPassesDue;
    // Keys of the servers with a status refresh waiting for its time.
    QSet<QString> mStatusRefreshesDue;
    // Per key, the time of the latest news that the event-log queries so far
    // may not have read: it came while a query ran, or its query came too
    // soon after the previous one.
    QHash<QString, QDateTime> mLogQueriesOwed;
    // Keys whose owed query waits for its window to reach a second.
    QSet<QString> mLogQueryChecksDue;
    // Per key, the event-log queries failed in a row since the last good read.
    QHash<QString, int> mLogQueryFailures;
    // Keys whose failed event-log query waits for its pause to be asked again.
    QSet<QString> mLogQueryRetriesDue;
    // Per "<server key>/<channel>": the order of its PTZ commands.
    QHash<QString, std::shared_ptr<KLCommandSequence>> mPtzSequences;
    bool bIsWaitLogin = false;
    QString keyWaitLoginServerIP;

    // Numbers the recording requests, so that camera-edge answers of an
    // earlier request never replace those of a later one.
    std::atomic<quint64> mRecordingRequests{0};
};
