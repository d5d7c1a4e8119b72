/*
 * A process-wide hub between the user interface and NVR servers. It keeps a table of logged-in
 * servers keyed by "address:port", together with per-key bookkeeping, all under mLock. It queues
 * operations on four queues and is the delegate that receives their reports. A report from a
 * server that is no longer in the table is ignored. Every other report updates the service's own
 * state, is passed to listeners (on the main thread unless delivered here), and may queue the next
 * step. Login runs as a chain: addServer queues the parameter read; success queues the connection
 * and permission lists; the connection report queues the status, stream and capability reads; the
 * processed permission list starts the long poll. Logout empties the table first, so that anything
 * still running finds its server gone.
 */
#include "service/dataservice/KLDataService.h"

#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/core/MainThread.h"
#include "service/dataservice/KLDataServiceDelegate.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "service/operation/KLCapabilitiesOperation.h"
#include "service/operation/KLCommandSequence.h"
#include "service/operation/KLEdgeRecordingOperation.h"
#include "service/operation/KLGetInitInfoOperation.h"
#include "service/operation/KLGetLogOperation.h"
#include "service/operation/KLGetMultiStreamInfoOperation.h"
#include "service/operation/KLGetNotifyOperation.h"
#include "service/operation/KLGetPTZCapabilitiesOperation.h"
#include "service/operation/KLGetParamOperation.h"
#include "service/operation/KLGetPlaybackAuthOperation.h"
#include "service/operation/KLGetRecFileOperation.h"
#include "service/operation/KLGetStatusEXOperation.h"
#include "service/operation/KLGetStatusOperation.h"
#include "service/operation/KLMRecordingControlOperation.h"
#include "service/operation/KLNotifyBackoff.h"
#include "service/operation/KLOpenURLWithSidOperation.h"
#include "service/operation/KLPTZControlOperation.h"
#include "service/operation/KLParamAllChannelConnectionOperation.h"
#include "service/operation/KLParamOperation.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLURLEscape.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

// Command numbers handed to KLPTZControlOperation. After a 23, a 24 is sent once
// ptzMomentaryStopDelay has passed. A 15 is asked for each PTZ channel whose PTZ capabilities have
// been read.
constexpr qint64 kPtzMomentaryMove = 23;
constexpr qint64 kPtzStop = 24;
constexpr qint64 kPtzPresetList = 15;

// Alarm-only listings read the tree with "_alarm" appended.
const QString kRecordTree = QStringLiteral("record_nvr");

// The reporting operations the login chain reacts to, by class name.
const QString kGetParamOperation = QStringLiteral("KLGetParamOperation");
const QString kParamAllChannelConnectionOperation = QStringLiteral("KLParamAllChannelConnectionOperation");
const QString kParamOperation = QStringLiteral("KLParamOperation");
const QString kCapabilitiesOperation = QStringLiteral("KLCapabilitiesOperation");
const QString kGetPTZCapabilitiesOperation = QStringLiteral("KLGetPTZCapabilitiesOperation");

// An empty event name stands for a general information change and goes to the *InformationChanged
// handlers instead of these tables.
const QString kLoginSuccess = QStringLiteral("notifyLoginSuccess");
const QString kLoginFail = QStringLiteral("notifyLoginFail");
const QString kIsSettingAbleChanged = QStringLiteral("notifyIsSettingAbleChanged");

using ServerHandler = void (*)(KLDataServiceDelegate &, const std::shared_ptr<KLNVRServer> &,
                               const std::optional<KLError> &);
using ChannelHandler = void (KLDataServiceDelegate::*)(qint64, const std::shared_ptr<KLNVRServer> &);

// The listener handler each server-level event name reaches.
const QHash<QString, ServerHandler> &serverHandlers()
{
    // A failed login with no error object passes a default KLError, which has an empty domain and
    // code 0.
    static const QHash<QString, ServerHandler> handlers{
        {kLoginSuccess, [](KLDataServiceDelegate &listener, const std::shared_ptr<KLNVRServer> &server,
                           const std::optional<KLError> &) { listener.notifyLoginSuccess(server); }},
        {kLoginFail, [](KLDataServiceDelegate &listener, const std::shared_ptr<KLNVRServer> &,
                        const std::optional<KLError> &error) { listener.notifyLoginFail(error.value_or(KLError{})); }},
        {kIsSettingAbleChanged, [](KLDataServiceDelegate &listener, const std::shared_ptr<KLNVRServer> &server,
                                   const std::optional<KLError> &) { listener.notifyIsSettingAbleChanged(server); }},
    };
    return handlers;
}

// The listener handler each channel-level event name reaches.
const QHash<QString, ChannelHandler> &channelHandlers()
{
    // The cast picks the channel overload of notifyIsSettingAbleChanged, since the server table
    // calls the one that takes only a server.
    static const QHash<QString, ChannelHandler> handlers{
        {kIsSettingAbleChanged, static_cast<ChannelHandler>(&KLDataServiceDelegate::notifyIsSettingAbleChanged)},
        {QStringLiteral("notifyChannelAuthenChanged"), &KLDataServiceDelegate::notifyChannelAuthenChanged},
        {QStringLiteral("notifyChannelRemove"), &KLDataServiceDelegate::notifyChannelRemove},
        {QStringLiteral("notifyChannelStatusChanged"), &KLDataServiceDelegate::notifyChannelStatusChanged},
        {QStringLiteral("notifyMonitorPermissionChanged"), &KLDataServiceDelegate::notifyMonitorPermissionChanged},
        {QStringLiteral("notifyPlaybackPermissionChanged"), &KLDataServiceDelegate::notifyPlaybackPermissionChanged},
        {QStringLiteral("notifyMultiStreamInformationChanged"),
         &KLDataServiceDelegate::notifyMultiStreamInformationChanged},
        {QStringLiteral("notifyCapabilityAudioChanged"), &KLDataServiceDelegate::notifyCapabilityAudioChanged},
        {QStringLiteral("notifyCapabilityPTZChanged"), &KLDataServiceDelegate::notifyCapabilityPTZChanged},
        {QStringLiteral("notifyPTZCapbilitiesChanged"), &KLDataServiceDelegate::notifyPTZCapbilitiesChanged},
        {QStringLiteral("notifyPresetArrayChanged"), &KLDataServiceDelegate::notifyPresetArrayChanged},
    };
    return handlers;
}

// The shared instance once made; read at exit without making it.
std::atomic<KLDataService *> madeInstance{nullptr};

} // namespace

KLDataService &KLDataService::sharedInstance()
{
    // Never released: queued operations and posted deliveries may refer to it
    // until the process ends.
    static KLDataService *const instance = [] {
        auto *made = new KLDataService();
        // Recorded so that logoutAndWaitBeforeExit can find the instance without creating one.
        madeInstance = made;
        return made;
    }();
    return *instance;
}

// Returns true at once if no instance was ever made. Otherwise it logs everything out, then
// repeatedly runs pending main-thread work and checks all four queues, sleeping 10 ms between
// rounds. It returns false when the limit passes first; with a 500 ms limit that is at most about
// fifty rounds. Main thread only, since it drains.
bool KLDataService::logoutAndWaitBeforeExit(std::chrono::milliseconds limit)
{
    KLDataService *service = madeInstance;
    if (!service)
        return true;
    service->logoutAndUnregister(nullptr);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        wp::MainThread::drain();
        if (service->isIdle())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The long-poll and event-log queues are built with 1, the others with 5. Each queue's drain picks
// up work held back while it was busy.
KLDataService::KLDataService()
    : mOperationQueue(QStringLiteral("general"), 5)
    , mQueryLogQueue(QStringLiteral("event log"), 1)
    , mNotifyQueue(QStringLiteral("long poll"), 1)
    , mQueryTimeDisplayQueue(QStringLiteral("recording lists"), 5)
    , mLogEventManager(std::make_unique<KLNVRLogEventManager>())
{
    // Refresh passes marked due while the general queue was busy are queued once it drains.
    mOperationQueue.setDrainedHandler([this] { queueDuePasses(); });
    mQueryLogQueue.setDrainedHandler([this] { queueOwedLogQuery(); });
    // Runs on the thread where the recording-list queue drains, with no hand-over to the main
    // thread.
    mQueryTimeDisplayQueue.setDrainedHandler(
        [this] { deliverHere([](KLDataServiceDelegate &listener) { listener.notifyRecordingListsFinished(); }); });
}

KLDataService::~KLDataService() = default;

QString KLDataService::serverKey(const KLNVRServer &server)
{
    // For example, host "cam" on port 8080 gives "cam:8080". getNVRWithIP builds the same form.
    return QStringLiteral("%1:%2").arg(server.mIPAdderss()).arg(server.mPort());
}

QString KLDataService::userQuery(const KLNVRServer &server)
{
    return QStringLiteral("user=") + KLURLEscape::escapeQueryValue(server.mUserName());
}

// Compares objects, not keys: a different object under the same key, such as one added again after
// logout, is not current.
bool KLDataService::isCurrent(const std::shared_ptr<KLNVRServer> &server) const
{
    if (!server)
        return false;
    std::lock_guard guard(mLock);
    return mDictionaryServers.value(serverKey(*server)) == server;
}

// Each operation becomes this service's delegate and joins the general queue in list order.
// Returns false with nothing queued for a null server or one that is not current.
bool KLDataService::queueIfCurrent(const std::shared_ptr<KLNVRServer> &server,
                                   std::initializer_list<std::shared_ptr<KLWatchpostBaseOperation>> operations)
{
    if (!server)
        return false;
    // Checked and queued in one step, so nothing is queued for a server that
    // a logout on the main thread has just dropped.
    std::lock_guard guard(mLock);
    if (mDictionaryServers.value(serverKey(*server)) != server)
        return false;
    for (const auto &operation : operations) {
        operation->setDelegate(this);
        mOperationQueue.addOperation(operation);
    }
    return true;
}

// ---- listeners

bool KLDataService::addListener(const std::shared_ptr<KLDataServiceDelegate> &listener)
{
    // Null, or a listener already registered, gives false.
    if (!listener)
        return false;
    std::lock_guard guard(mLock);
    if (std::find(mArrayListeners.cbegin(), mArrayListeners.cend(), listener) != mArrayListeners.cend())
        return false;
    mArrayListeners.push_back(listener);
    return true;
}

void KLDataService::removeListener(const std::shared_ptr<KLDataServiceDelegate> &listener)
{
    std::shared_ptr<KLDataServiceDelegate> released; // may be the last hold: released outside the lock
    std::lock_guard guard(mLock);
    const auto found = std::find(mArrayListeners.begin(), mArrayListeners.end(), listener);
    if (found != mArrayListeners.end()) {
        released = std::move(*found);
        mArrayListeners.erase(found);
    }
}

// Matches by address, so a weak reference that locks to the same object counts.
bool KLDataService::isListener(const KLDataServiceDelegate *listener) const
{
    std::lock_guard guard(mLock);
    for (const auto &registered : mArrayListeners) {
        if (registered.get() == listener)
            return true;
    }
    return false;
}

// Takes a snapshot of the listeners under the lock, then calls them on the main thread: at once
// when already there, otherwise later. The later call skips any listener that has died or been
// removed in the meantime.
void KLDataService::deliver(const ListenerCall &call)
{
    std::vector<std::weak_ptr<KLDataServiceDelegate>> snapshot;
    {
        std::lock_guard guard(mLock);
        snapshot.assign(mArrayListeners.cbegin(), mArrayListeners.cend());
    }
    // Weak references: a delivery that waits for the main thread keeps no
    // listener alive, and a listener removed meanwhile is skipped.
    auto run = [this, snapshot = std::move(snapshot), call] {
        for (const auto &weak : snapshot) {
            const std::shared_ptr<KLDataServiceDelegate> listener = weak.lock();
            if (listener && isListener(listener.get()))
                call(*listener);
        }
    };
    if (wp::MainThread::isCurrent())
        run();
    else
        wp::MainThread::post(std::move(run));
}

// Calls every listener synchronously on the current thread. It holds strong references for the
// duration and does not recheck registration.
void KLDataService::deliverHere(const ListenerCall &call)
{
    std::vector<std::shared_ptr<KLDataServiceDelegate>> snapshot;
    {
        std::lock_guard guard(mLock);
        snapshot = mArrayListeners;
    }
    for (const auto &listener : snapshot)
        call(*listener);
}

void KLDataService::deliverServerEvent(const std::shared_ptr<KLNVRServer> &server, const QString &event,
                                       const std::optional<KLError> &object)
{
    if (event.isEmpty()) {
        deliver([server](KLDataServiceDelegate &listener) { listener.notifyNVRInformationChanged(server); });
        return;
    }
    // Event names not in the table are dropped silently.
    const ServerHandler handler = serverHandlers().value(event);
    if (!handler)
        return;
    deliver([handler, server, object](KLDataServiceDelegate &listener) { handler(listener, server, object); });
}

void KLDataService::deliverChannelEvent(const std::shared_ptr<KLNVRServer> &server, qint64 channelId,
                                        const QString &event)
{
    if (event.isEmpty()) {
        deliver([server, channelId](KLDataServiceDelegate &listener) {
            listener.notifyChannelInformationChanged(channelId, server);
        });
        return;
    }
    const ChannelHandler handler = channelHandlers().value(event);
    if (!handler)
        return;
    deliver([handler, server, channelId](KLDataServiceDelegate &listener) { (listener.*handler)(channelId, server); });
}

// ---- servers and login

bool KLDataService::addServer(const std::shared_ptr<KLNVRServer> &server)
{
    // A null address or a key already present is refused, even for the same object.
    if (!server || server->mIPAdderss().isNull())
        return false;
    const QString key = serverKey(*server);
    {
        std::lock_guard guard(mLock);
        if (mDictionaryServers.contains(key))
            return false;
        mDictionaryServers.insert(key, server);
        // Clears any bookkeeping an earlier login under this key left behind.
        mNotifyBackoffs.remove(key);
        mPassesDue.remove(key);
        mStatusRefreshesDue.remove(key);
        mLogQueriesOwed.remove(key);
        mLogQueryFailures.remove(key);
        mLogQueryRetriesDue.remove(key);
        // Only one pending login is tracked. Adding a second server before the first finishes
        // makes the second one pending, and the first's success then records no login time.
        keyWaitLoginServerIP = key;
        bIsWaitLogin = true;
    }
    // The parameter read acts as the login; its report arrives in NVRInformationChanged as
    // kGetParamOperation.
    auto param = std::make_shared<KLGetParamOperation>(server);
    param->setDelegate(this);
    mOperationQueue.addOperation(param);
    // The init information reports nothing, so it has no delegate.
    mOperationQueue.addOperation(std::make_shared<KLGetInitInfoOperation>(server));
    return true;
}

// Acts only when the table holds this very object. After the bookkeeping is dropped, every queued
// operation of this server is cancelled on all four queues, matched by the operation's server
// pointer.
bool KLDataService::abandonLogin(const std::shared_ptr<KLNVRServer> &server)
{
    if (!server)
        return false;
    const QString key = serverKey(*server);
    {
        std::lock_guard guard(mLock);
        if (mDictionaryServers.value(key) != server)
            return false;
        mDictionaryServers.remove(key);
        mNotifyBackoffs.remove(key);
        mPassesDue.remove(key);
        mStatusRefreshesDue.remove(key);
        mLogQueriesOwed.remove(key);
        mLogQueryFailures.remove(key);
        mLogQueryRetriesDue.remove(key);
        if (bIsWaitLogin && keyWaitLoginServerIP == key) {
            bIsWaitLogin = false;
            keyWaitLoginServerIP.clear();
        }
    }
    const auto ofServer = [&server](const wp::Operation &operation) {
        // Operations that are not KLWatchpostBaseOperation are never matched.
        const auto *query = dynamic_cast<const KLWatchpostBaseOperation *>(&operation);
        return query && query->mServer() == server;
    };
    for (wp::OperationQueue *queue : {&mOperationQueue, &mQueryLogQueue, &mNotifyQueue, &mQueryTimeDisplayQueue})
        queue->cancelOperations(ofServer);
    return true;
}

std::shared_ptr<KLNVRServer> KLDataService::getNVRWithIP(const QString &address, qint64 port) const
{
    std::lock_guard guard(mLock);
    return mDictionaryServers.value(QStringLiteral("%1:%2").arg(address).arg(port));
}

void KLDataService::NVRInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &server,
                                          const QString &event, const std::optional<KLError> &object)
{
    if (!isCurrent(server))
        return;
    // Only the parameter read's report is a login result.
    const bool loginResult = operationClassName == kGetParamOperation;
    // The service's own state follows the report before anyone hears of it:
    // a listener told that a login failed may add that server again at once.
    if (loginResult && event == kLoginSuccess)
        loginSucceeded(server);
    else if (loginResult && event == kLoginFail)
        loginFailed(server);
    // Told before the queries it sets off are queued: their own reports,
    // handed to the main thread from other threads, cannot overtake it.
    deliverServerEvent(server, event, object);
    // The follow-ups run after delivery, so listeners hear of each step before the next one
    // starts.
    if (loginResult && event == kLoginSuccess)
        queueLoginChain(server);
    else if (operationClassName == kParamAllChannelConnectionOperation && event == kIsSettingAbleChanged)
        queueChannelFollowUps(server);
    else if (operationClassName == kParamOperation && event.isEmpty())
        permissionsProcessed(server);
}

void KLDataService::loginSucceeded(const std::shared_ptr<KLNVRServer> &server)
{
    std::lock_guard guard(mLock);
    const QString key = serverKey(*server);
    // Set only for the pending login whose object is still in the table.
    if (bIsWaitLogin && keyWaitLoginServerIP == key && mDictionaryServers.value(key) == server)
        server->setMLoginTime(QDateTime::currentDateTimeUtc());
}

void KLDataService::queueLoginChain(const std::shared_ptr<KLNVRServer> &server)
{
    // Queued together in this order: the channel-connection list, then the user permission list.
    const auto connections = std::make_shared<KLParamAllChannelConnectionOperation>(server);
    const auto permissions = std::make_shared<KLParamOperation>(server, -1, KLParamOperation::kActionList,
                                                                KLParamOperation::kGroupUserAuthentication);
    queueIfCurrent(server, {connections, permissions});
}

// Drops the server and all of its per-key bookkeeping, and ends the pending login if it was this
// server's.
void KLDataService::loginFailed(const std::shared_ptr<KLNVRServer> &server)
{
    // Held until after the guard is released, so a last reference to the server is let go outside
    // the lock.
    std::shared_ptr<KLNVRServer> removed;
    std::lock_guard guard(mLock);
    const QString key = serverKey(*server);
    // The failed server leaves the table even when another login has become
    // the pending one meanwhile, so that it can be added again.
    if (mDictionaryServers.value(key) == server)
        removed = mDictionaryServers.take(key);
    mNotifyBackoffs.remove(key);
    mPassesDue.remove(key);
    mStatusRefreshesDue.remove(key);
    mLogQueriesOwed.remove(key);
    mLogQueryFailures.remove(key);
    mLogQueryRetriesDue.remove(key);
    if (bIsWaitLogin && keyWaitLoginServerIP == key) {
        bIsWaitLogin = false;
        keyWaitLoginServerIP.clear();
    }
}

void KLDataService::queueChannelFollowUps(const std::shared_ptr<KLNVRServer> &server)
{
    // Status and playback permissions are read for the logged-in user, and extended status for the
    // channel group.
    const QString user = userQuery(*server);
    const auto statusEx = std::make_shared<KLGetStatusEXOperation>(server);
    statusEx->setCgiParams(QStringLiteral("group=Channel"));
    const auto status = std::make_shared<KLGetStatusOperation>(server);
    status->setCgiParams(user);
    const auto playbackAuth = std::make_shared<KLGetPlaybackAuthOperation>(server);
    playbackAuth->setCgiParams(user);
    const auto streams = std::make_shared<KLGetMultiStreamInfoOperation>(server);
    // If the server has left the table, neither the event-log query nor the camera capabilities
    // are asked for.
    if (!queueIfCurrent(server, {statusEx, status, playbackAuth, streams}))
        return;
    queryLogInfo(server);
    const auto capabilities = std::make_shared<KLCapabilitiesOperation>(server);
    capabilities->setCgiParams(QStringLiteral("group=Camera"));
    queueIfCurrent(server, {capabilities});
}

// The pending login ends here, when the permission list has been processed. Only then does the
// server start its long poll. Clearing the flag first means a later permission report starts no
// second poll.
void KLDataService::permissionsProcessed(const std::shared_ptr<KLNVRServer> &server)
{
    {
        std::lock_guard guard(mLock);
        if (!bIsWaitLogin || keyWaitLoginServerIP != serverKey(*server))
            return;
        bIsWaitLogin = false;
        keyWaitLoginServerIP.clear();
    }
    awakeNotifyCGIOfNVR(server);
}

void KLDataService::ChannelInformationChanged(const QString &operationClassName,
                                              const std::shared_ptr<KLNVRServer> &server, qint64 channelId,
                                              const QString &event)
{
    if (!isCurrent(server))
        return;
    // Told before the query it sets off is queued: that query's own report,
    // handed to the main thread from another thread, cannot overtake it.
    deliverChannelEvent(server, channelId, event);
    // A capabilities report leads to a PTZ capabilities read, and a PTZ capabilities report leads
    // to a preset list request. Both happen only for a settable channel with PTZ.
    if (operationClassName == kCapabilitiesOperation && isSetUpWithPtz(server, channelId))
        queueIfCurrent(server, {std::make_shared<KLGetPTZCapabilitiesOperation>(server, channelId)});
    else if (operationClassName == kGetPTZCapabilitiesOperation && isSetUpWithPtz(server, channelId))
        requestPtzControl(server, channelId, kPtzPresetList, -1, -1);
}

bool KLDataService::isSetUpWithPtz(const std::shared_ptr<KLNVRServer> &server, qint64 channelId) const
{
    // An unknown channel, one that cannot be set, or one without a capability record counts as
    // having no PTZ.
    const std::shared_ptr<KLNVRChannel> channel = server->channelAt(channelId);
    if (!channel || !channel->isSettingAble())
        return false;
    const std::shared_ptr<KLNVRChannelCapability> capability = channel->mCapability();
    return capability && capability->ptz();
}

// ---- refresh

void KLDataService::queryLogInfo(const std::shared_ptr<KLNVRServer> &server)
{
    if (!server)
        return;
    // Looked at and decided in one step with the drain (queueOwedLogQuery):
    // news is never left owed once the queue has drained.
    std::lock_guard guard(mLock);
    const QString key = serverKey(*server);
    if (mDictionaryServers.value(key) != server)
        return;
    // The server answers for the window the query fixed as it started: news
    // that comes while one runs may be after its end, and one that has not
    // started reads it anyway (the drain tells which by the times).
    if (mQueryLogQueue.operationCount() > 0) {
        // Records when the news came. A later entry for the same key overwrites the time with the
        // newer one.
        mLogQueriesOwed.insert(key, QDateTime::currentDateTimeUtc());
        return;
    }
    queueLogQuery(server);
}

// Does no checks of its own; its callers hold mLock and have verified the server.
void KLDataService::queueLogQuery(const std::shared_ptr<KLNVRServer> &server)
{
    auto query = std::make_shared<KLGetLogOperation>(server);
    query->setDelegate(this);
    mQueryLogQueue.addOperation(query);
}

// Keeps the news owed; queueOwedLogQuery then waits until the shortest window has passed since the
// last query.
void KLDataService::logQueryTooSoon(const std::shared_ptr<KLNVRServer> &server)
{
    if (!server)
        return;
    std::lock_guard guard(mLock);
    const QString key = serverKey(*server);
    if (mDictionaryServers.value(key) == server)
        mLogQueriesOwed.insert(key, QDateTime::currentDateTimeUtc());
}

// Runs when the event-log queue drains. Owed entries for servers that have gone, or that a later
// query already covered, are discarded. Entries that are too early schedule a check. The first
// entry that is due is queued, and the rest wait for the next drain.
void KLDataService::queueOwedLogQuery()
{
    std::lock_guard guard(mLock);
    // Whatever was queued since the drain runs first; the next drain comes back here.
    if (mQueryLogQueue.operationCount() != 0)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto owed = mLogQueriesOwed.begin(); owed != mLogQueriesOwed.end();) {
        const std::shared_ptr<KLNVRServer> server = mDictionaryServers.value(owed.key());
        const QDateTime last = server ? server->mLastQueryLogTime() : QDateTime();
        // A query that fixed its window after the news has read it.
        if (!server || (last.isValid() && owed.value() < last)) {
            owed = mLogQueriesOwed.erase(owed);
            continue;
        }
        // With W for kShortestWindowMs and a last window fixed 20000 ms ago, the wait is W − 20000
        // ms. A server that has never been queried waits 0 ms.
        const qint64 waitMs = last.isValid() ? KLGetLogOperation::kShortestWindowMs - last.msecsTo(now) : 0;
        if (waitMs > 0) {
            scheduleOwedLogQueryCheck(owed.key(), waitMs);
            ++owed;
            continue;
        }
        // One query at a time; the others' turn comes when it has drained.
        queueLogQuery(server);
        mLogQueriesOwed.erase(owed);
        return;
    }
}

// At most one check waits per key; the mark is set here under the caller's mLock. When the delay
// ends on the main thread, the mark is cleared and the owed queries are looked at again.
void KLDataService::scheduleOwedLogQueryCheck(const QString &key, qint64 delayMs)
{
    if (mLogQueryChecksDue.contains(key))
        return;
    mLogQueryChecksDue.insert(key);
    // Pending looks live on the main thread, where logout withdraws them.
    auto schedule = [this, key, delayMs] {
        mDelayedCalls.schedule(this, double(delayMs) / 1000.0, [this, key] {
            {
                std::lock_guard guard(mLock);
                mLogQueryChecksDue.remove(key);
            }
            queueOwedLogQuery();
        });
    };
    if (wp::MainThread::isCurrent())
        schedule();
    else
        wp::MainThread::post(std::move(schedule));
}

void KLDataService::updateLogInfoOfNVR(const std::shared_ptr<KLNVRServer> &server,
                                       const QList<std::shared_ptr<KLLogEvent>> &logEvents)
{
    if (!isCurrent(server))
        return;
    {
        std::lock_guard guard(mLock);
        // A read that succeeds resets the failure count. A retry still waiting then finds no count
        // and asks for nothing.
        mLogQueryFailures.remove(serverKey(*server));
    }
    mLogEventManager->addEvents(logEvents, server);
}

void KLDataService::logQueryFailed(const std::shared_ptr<KLNVRServer> &server, const KLError &reason)
{
    if (!server)
        return;
    const QString key = serverKey(*server);
    int failures = 0;
    {
        std::lock_guard guard(mLock);
        if (mDictionaryServers.value(key) != server)
            return;
        // Counts consecutive failures per key.
        failures = ++mLogQueryFailures[key];
        // Once the count passes kLogQueryRetries, it is reset and listeners are told the log
        // cannot be read. A later failure then starts counting from 1 again.
        if (failures > kLogQueryRetries) {
            mLogQueryFailures.remove(key);
        } else if (mLogQueryRetriesDue.contains(key)) {
            // A query that news brought failed while a try again waits: that one still comes.
            return;
        } else {
            mLogQueryRetriesDue.insert(key);
        }
    }
    if (failures <= kLogQueryRetries) {
        // The delay doubles each time: failure 1 waits logQueryRetryDelay, failure 2 waits twice
        // that, and failure 3 waits four times that.
        scheduleLogQueryRetry(server, wp::KLTimings::current().logQueryRetryDelay * double(1 << (failures - 1)));
        return;
    }
    KLLogWarning(wpServiceHttp(),
                 QStringLiteral("The event log of %1 could not be read: %2").arg(key, reason.description));
    deliver([server, reason](KLDataServiceDelegate &listener) { listener.notifyEventLogUnreadable(server, reason); });
}

void KLDataService::scheduleLogQueryRetry(const std::shared_ptr<KLNVRServer> &server, double delaySeconds)
{
    // Pending tries live on the main thread, where logout withdraws them; a
    // try for a server the table no longer holds asks nothing.
    auto schedule = [this, weakServer = std::weak_ptr<KLNVRServer>(server), delaySeconds] {
        // Checked on the main thread, so a logout between the failure and this post schedules
        // nothing.
        if (!isCurrent(weakServer.lock()))
            return;
        mDelayedCalls.schedule(this, delaySeconds, [this, weakServer] {
            const std::shared_ptr<KLNVRServer> retried = weakServer.lock();
            if (!retried)
                return;
            {
                std::lock_guard guard(mLock);
                const QString key = serverKey(*retried);
                if (mDictionaryServers.value(key) != retried)
                    return;
                // The retry mark is cleared whether or not a query follows, so the next failure
                // may schedule again.
                mLogQueryRetriesDue.remove(key);
                // Read meanwhile by a query the server's news brought.
                if (!mLogQueryFailures.contains(key))
                    return;
            }
            queryLogInfo(retried);
        });
    };
    if (wp::MainThread::isCurrent())
        schedule();
    else
        wp::MainThread::post(std::move(schedule));
}

// Reacts to a server's change notice with a refresh pass of its channel connections, queued now or
// marked due, and always with an event-log query.
void KLDataService::notifyAll(const std::shared_ptr<KLNVRServer> &server)
{
    if (!server)
        return;
    {
        // Looked at and decided in one step with the drain (queueDuePasses):
        // a notice is never left marked due once the queue has drained.
        std::lock_guard guard(mLock);
        const QString key = serverKey(*server);
        if (mDictionaryServers.value(key) != server)
            return;
        // A pass queued now would only pile up behind the busy queue; one pass
        // after it drains still sees every change the notices announced.
        if (mOperationQueue.operationCount() == 0) {
            mPassesDue.remove(key);
            auto pass = std::make_shared<KLParamAllChannelConnectionOperation>(
                server, KLParamAllChannelConnectionOperation::Purpose::Refresh);
            pass->setDelegate(this);
            mOperationQueue.addOperation(pass);
        } else {
            mPassesDue.insert(key);
        }
    }
    queryLogInfo(server);
}

// At most one pass is queued per due key; keys whose server has left the table are dropped without
// a pass.
void KLDataService::queueDuePasses()
{
    std::lock_guard guard(mLock);
    // Whatever was queued since the drain runs first; the next drain comes back here.
    if (mPassesDue.isEmpty() || mOperationQueue.operationCount() != 0)
        return;
    for (const QString &key : std::as_const(mPassesDue)) {
        if (const std::shared_ptr<KLNVRServer> server = mDictionaryServers.value(key)) {
            auto pass = std::make_shared<KLParamAllChannelConnectionOperation>(
                server, KLParamAllChannelConnectionOperation::Purpose::Refresh);
            pass->setDelegate(this);
            mOperationQueue.addOperation(pass);
        }
    }
    mPassesDue.clear();
}

void KLDataService::notifyStatus(const std::shared_ptr<KLNVRServer> &server)
{
    queueStatusRead(server, std::nullopt);
}

// The status read carries the channel, so its report can name the manual recording that ended.
void KLDataService::notifyStatusAfterManualRecording(const std::shared_ptr<KLNVRServer> &server, qint64 channelId)
{
    queueStatusRead(server, channelId);
}

// The event-log query follows only when the status read was actually queued.
void KLDataService::queueStatusRead(const std::shared_ptr<KLNVRServer> &server,
                                    std::optional<qint64> manualRecordingChannel)
{
    if (!server)
        return;
    const auto status = std::make_shared<KLGetStatusOperation>(server);
    status->setCgiParams(userQuery(*server));
    if (manualRecordingChannel)
        status->setManualRecordingChannel(*manualRecordingChannel);
    if (queueIfCurrent(server, {status}))
        queryLogInfo(server);
}

// At most one delayed refresh waits per key. The weak reference keeps a waiting refresh from
// holding the server alive, and notifyStatus checks that it is still current.
void KLDataService::notifyStatusLater(const std::shared_ptr<KLNVRServer> &server, double delaySeconds)
{
    if (!server)
        return;
    const QString key = serverKey(*server);
    {
        std::lock_guard guard(mLock);
        if (mDictionaryServers.value(key) != server || mStatusRefreshesDue.contains(key))
            return;
        mStatusRefreshesDue.insert(key);
    }
    // Pending refreshes live on the main thread, where logout withdraws them.
    auto schedule = [this, weakServer = std::weak_ptr<KLNVRServer>(server), key, delaySeconds] {
        mDelayedCalls.schedule(this, delaySeconds, [this, weakServer, key] {
            {
                std::lock_guard guard(mLock);
                // Cleared before the read, so a refresh asked for from here on can be scheduled
                // again.
                mStatusRefreshesDue.remove(key);
            }
            if (const auto refreshed = weakServer.lock())
                notifyStatus(refreshed);
        });
    };
    if (wp::MainThread::isCurrent())
        schedule();
    else
        wp::MainThread::post(std::move(schedule));
}

void KLDataService::awakeNotifyCGIOfNVR(const std::shared_ptr<KLNVRServer> &server)
{
    if (!server)
        return;
    std::lock_guard guard(mLock);
    const QString key = serverKey(*server);
    if (mDictionaryServers.value(key) != server)
        return;
    // One backoff per key, created with the first poll and shared by every later poll of this
    // server. Logout and a failed login drop it, so a new login starts from a fresh one.
    std::shared_ptr<KLNotifyBackoff> &backoff = mNotifyBackoffs[key];
    if (!backoff)
        backoff = std::make_shared<KLNotifyBackoff>();
    auto poll = std::make_shared<KLGetNotifyOperation>(server, backoff);
    poll->setDelegate(this);
    mNotifyQueue.addOperation(poll);
}

int KLDataService::pendingOperationCount() const
{
    // Counts only the general and event-log queues; the long poll and recording lists are left
    // out.
    return mOperationQueue.operationCount() + mQueryLogQueue.operationCount();
}

bool KLDataService::isQuiet() const
{
    // Under the lock that owed work is recorded under and queued from, so a
    // pass on its way from the owed set to the queue is seen in one or the other.
    std::lock_guard guard(mLock);
    // The quiet state also requires that no refresh, log query, retry or delayed call is waiting.
    return pendingOperationCount() == 0 && mPassesDue.isEmpty() && mStatusRefreshesDue.isEmpty() &&
           mLogQueriesOwed.isEmpty() && mLogQueryRetriesDue.isEmpty() && mDelayedCalls.pendingCount() == 0;
}

int KLDataService::pendingRecordingListCount() const
{
    return mQueryTimeDisplayQueue.operationCount();
}

bool KLDataService::isIdle() const
{
    // Idle counts all four queues.
    return mOperationQueue.isIdle() && mQueryLogQueue.isIdle() && mNotifyQueue.isIdle() &&
           mQueryTimeDisplayQueue.isIdle();
}

// ---- camera control

void KLDataService::removeNVRCameraServer(qint32 channelSortOrder, const std::shared_ptr<KLNVRServer> &server)
{
    // Deletes the channel connection at that sort order.
    queueIfCurrent(server, {std::make_shared<KLParamOperation>(server, channelSortOrder, KLParamOperation::kActionDelete,
                                                               KLParamOperation::kGroupChannelConnection)});
}

void KLDataService::requestPtzControl(const std::shared_ptr<KLNVRServer> &server, qint64 channelId, qint64 command,
                                      qint64 argument1, qint64 argument2)
{
    if (!server)
        return;
    if (!queuePtzCommand(server, channelId,
                         std::make_shared<KLPTZControlOperation>(server, channelId, command, argument1, argument2)))
        return;
    // The stop follows only a momentary move that was queued; a move refused because the server is
    // no longer current schedules nothing.
    if (command == kPtzMomentaryMove)
        schedulePtzStop(server, channelId);
}

bool KLDataService::queuePtzCommand(const std::shared_ptr<KLNVRServer> &server, qint64 channelId,
                                    const std::shared_ptr<KLPTZControlOperation> &operation)
{
    // The place is taken under the same lock as the queueing, so places and
    // queue order agree and a command never waits for one queued after it.
    std::lock_guard guard(mLock);
    const QString key = serverKey(*server);
    if (mDictionaryServers.value(key) != server)
        return false;
    // One sequence per server and channel, keyed like "cam:8080/3". It lasts until logout.
    std::shared_ptr<KLCommandSequence> &sequence = mPtzSequences[QStringLiteral("%1/%2").arg(key).arg(channelId)];
    if (!sequence)
        sequence = std::make_shared<KLCommandSequence>();
    // Each command takes the next place in its channel's sequence.
    operation->setCommandSequence(sequence, sequence->take());
    operation->setDelegate(this);
    mOperationQueue.addOperation(operation);
    return true;
}

void KLDataService::schedulePtzStop(const std::shared_ptr<KLNVRServer> &server, qint64 channelId)
{
    // The pending stops live on the main thread, where logout withdraws them.
    auto schedule = [this, weakServer = std::weak_ptr<KLNVRServer>(server), channelId] {
        mDelayedCalls.schedule(this, wp::KLTimings::current().ptzMomentaryStopDelay, [this, weakServer, channelId] {
            // If the server object has gone, nvr is null and no stop is sent. Otherwise
            // queuePtzCommand refuses the stop once the server is no longer current.
            requestStopPtzControl(PtzStopParams{weakServer.lock(), channelId});
        });
    };
    if (wp::MainThread::isCurrent())
        schedule();
    else
        wp::MainThread::post(std::move(schedule));
}

void KLDataService::requestStopPtzControl(const PtzStopParams &params)
{
    // Both fields are required; a missing channel asks for nothing.
    if (!params.nvr || !params.channelId)
        return;
    requestPtzControl(params.nvr, *params.channelId, kPtzStop, -1, -1);
}

void KLDataService::requestMrecControl(const std::shared_ptr<KLNVRServer> &server, qint64 channelId, qint64 command)
{
    // Queued only while the server is current.
    queueIfCurrent(server, {std::make_shared<KLMRecordingControlOperation>(server, channelId, command)});
}

void KLDataService::manualRecordingCommandEnded(const std::shared_ptr<KLNVRServer> &server, qint64 channelId)
{
    if (!isCurrent(server))
        return;
    // Delivered on the main thread, and only while the server is current.
    deliver([server, channelId](KLDataServiceDelegate &listener) {
        listener.notifyManualRecordingCommandEnded(channelId, server);
    });
}

void KLDataService::addNVRCameraServer(qint32 channelSortOrder, const std::shared_ptr<KLNVRServer> &server)
{
    // Sort order counts from 0 and the page's channel counts from 1, so sort order 2 opens
    // channel=3.
    queueIfCurrent(server, {std::make_shared<KLOpenURLWithSidOperation>(
                               server, QStringLiteral("cameraSettings.html?#ua=activeX&action=add&channel=%1")
                                           .arg(channelSortOrder + 1))});
}

void KLDataService::editNVRCameraServer(qint32 channelSortOrder, const std::shared_ptr<KLNVRServer> &server)
{
    queueIfCurrent(server, {std::make_shared<KLOpenURLWithSidOperation>(
                               server, QStringLiteral("cameraSettings.html?#ua=activeX&action=edit&channel=%1")
                                           .arg(channelSortOrder + 1))});
}

// ---- recording lists

void KLDataService::qurey24hourRecFilesOfChannelIdx(qint32 channelNumber, const std::shared_ptr<KLNVRServer> &server,
                                                    bool isAlarmOnly)
{
    // Today's listing gets a fresh generation of its own.
    queryRecFilesOfDay(channelNumber, server, QDate::currentDate(), isAlarmOnly, ++mRecordingRequests);
}

void KLDataService::qurey24hourRecFilesOfChannelIdx(qint32 channelNumber, const std::shared_ptr<KLNVRServer> &server,
                                                    const QDateTime &endDate, bool isAlarmOnly)
{
    // Both days share one generation, so their edge answers count as parts of the same request.
    const quint64 generation = ++mRecordingRequests;
    // The calendar day before: on a day of 23 or 25 hours, 86400 s back
    // would land two days back or on the same day.
    const QDate endDay = endDate.toLocalTime().date();
    // Yesterday is queued before the end day.
    queryRecFilesOfDay(channelNumber, server, endDay.addDays(-1), isAlarmOnly, generation);
    queryRecFilesOfDay(channelNumber, server, endDay, isAlarmOnly, generation);
}

void KLDataService::queryRecFilesOfDay(qint32 channelNumber, const std::shared_ptr<KLNVRServer> &server,
                                       const QDate &day, bool isAlarmOnly, quint64 generation)
{
    if (!server || !day.isValid())
        return;
    // Channel 3 of the alarm tree reads "path=/record_nvr_alarm/channel3/" followed by the day as
    // year-month-day, with month and day padded to two digits.
    const QString tree = isAlarmOnly ? QStringLiteral("%1_alarm").arg(kRecordTree) : kRecordTree;
    const QString path = QStringLiteral("path=/%1/channel%2/%3-%4-%5")
                             .arg(tree)
                             .arg(channelNumber)
                             .arg(day.year())
                             .arg(day.month(), 2, 10, QLatin1Char('0'))
                             .arg(day.day(), 2, 10, QLatin1Char('0'));
    KLLogDebug(wpServiceHttp(), QStringLiteral("get rec cgi:%1").arg(path));
    auto listing = std::make_shared<KLGetRecFileOperation>(KLGetRecFileOperation::kFunctionList, server,
                                                           KLGetRecFileOperation::kStepHourDirs);
    listing->setIsAlarmOnly(isAlarmOnly);
    listing->setCgiParams(path);
    // If the listing is refused because the server is no longer current, the edge status is not
    // asked for either.
    if (!queueRecFileListing(server, listing))
        return;

    // "nch" counts channels from 1, as the listing paths do.
    auto edge = std::make_shared<KLEdgeRecordingOperation>(server);
    edge->setCgiParams(QStringLiteral("act=get_all_status&year=%1&month=%2&day=%3&nch=%4")
                           .arg(day.year())
                           .arg(day.month())
                           .arg(day.day())
                           .arg(channelNumber));
    // chIdx counts from 0: channel number 3 gives chIdx 2 and nch=3.
    edge->setChIdx(channelNumber - 1);
    edge->setGeneration(generation);
    queueIfCurrent(server, {edge});
}

// Listings go to the recording-list queue, checked and queued under one lock.
bool KLDataService::queueRecFileListing(const std::shared_ptr<KLNVRServer> &server,
                                        const std::shared_ptr<KLGetRecFileOperation> &listing)
{
    std::lock_guard guard(mLock);
    if (mDictionaryServers.value(serverKey(*server)) != server)
        return false;
    listing->setDelegate(this);
    mQueryTimeDisplayQueue.addOperation(listing);
    return true;
}

void KLDataService::notifyRecFileHourDirs(const QStringList &hourDirs, const QString &pathParams,
                                          const std::shared_ptr<KLNVRServer> &server, bool isAlarmOnly)
{
    if (!isCurrent(server))
        return;
    for (QString hourDir : hourDirs) {
        // Carriage returns are stripped from hour names before the path is built.
        hourDir.remove(QLatin1Char('\r'));
        auto listing = std::make_shared<KLGetRecFileOperation>(KLGetRecFileOperation::kFunctionList, server,
                                                               KLGetRecFileOperation::kStepFiles);
        listing->setIsAlarmOnly(isAlarmOnly);
        // The operation percent-encodes the path it sends.
        listing->setCgiParams(pathParams + QLatin1Char('/') + hourDir);
        // Stops at the first refusal: a server that has left the table gets no further listings.
        if (!queueRecFileListing(server, listing))
            return;
    }
}

void KLDataService::notifyRecFiles(const QStringList &fileNames, const QString &inPath, qint64 channelIdx,
                                   const std::shared_ptr<KLNVRServer> &server, bool isAlarmOnly)
{
    if (!isCurrent(server))
        return;
    // Sorted only to find the first name; the channel receives the list in its original order.
    QStringList sorted = fileNames;
    sorted.sort();
    // An empty listing notifies nobody.
    if (sorted.isEmpty())
        return;
    // The text before the first space of the first sorted name is passed as the prefix. Without a
    // space the channel stores nothing, but listeners are still told.
    const qsizetype space = sorted.first().indexOf(QLatin1Char(' '));
    if (space >= 0) {
        if (const auto channel = server->channelAt(channelIdx))
            channel->addRecFilesName(fileNames, inPath, sorted.first().left(space), isAlarmOnly);
    }
    deliverHere([channelIdx, server, isAlarmOnly](KLDataServiceDelegate &listener) {
        listener.notifyGetRecfileNamesOfChannelIdx(channelIdx, server, isAlarmOnly);
    });
}

void KLDataService::notifyEdgeRecordingDataOfNVR(const std::shared_ptr<KLNVRServer> &server, qint64 chIdx,
                                                 const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &data,
                                                 quint64 generation)
{
    KLLogDebug(wpServiceHttp(), QStringLiteral("edge data:%1").arg(data.size()));
    if (!isCurrent(server))
        return;
    const auto channel = server->channelAt(chIdx);
    // An answer without spans clears the channel's spans too, so those of
    // another day are not shown for this one.
    if (!channel || !channel->takeEdgeRecordingData(data, generation))
        return;
    // Told only when the channel accepted the data.
    deliverHere([chIdx, server](KLDataServiceDelegate &listener) {
        listener.notifyGetEdgeRecordingDataOfChannelIdx(chIdx, server);
    });
}

// ---- event-log listeners and logout

bool KLDataService::registerLogEventManagerListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener)
{
    // Passes straight through to the event-log manager.
    return mLogEventManager->addListener(listener);
}

void KLDataService::unregisterLogEventManagerListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener)
{
    mLogEventManager->removeListener(listener);
}

// Empties the table and every piece of per-key bookkeeping under one lock. It then cancels queued
// work and delayed calls and stops the event-log manager. Always returns true.
bool KLDataService::logoutAndUnregister(const std::shared_ptr<KLDataServiceDelegate> &listener)
{
    // Removed first, so this listener hears nothing from what the cancellations set off.
    if (listener)
        removeListener(listener);
    // The servers go first: whatever still runs or starts later for them
    // reports about servers that are no longer current, and so queues nothing
    // and reaches nobody.
    QHash<QString, std::shared_ptr<KLNVRServer>> servers;
    {
        std::lock_guard guard(mLock);
        servers.swap(mDictionaryServers);
        mNotifyBackoffs.clear();
        mPassesDue.clear();
        mStatusRefreshesDue.clear();
        mLogQueriesOwed.clear();
        mLogQueryChecksDue.clear();
        mLogQueryFailures.clear();
        mLogQueryRetriesDue.clear();
        mPtzSequences.clear();
        bIsWaitLogin = false;
        keyWaitLoginServerIP.clear();
    }
    mOperationQueue.cancelAllOperations();
    // Withdraws the waiting retries, checks, refreshes and PTZ stops scheduled from this service.
    mDelayedCalls.cancelAll(this);
    mLogEventManager->stopAndremoveAllListener();
    mOperationQueue.cancelAllOperations();
    // A long poll left running would hold the one-at-a-time queue for hours
    // and keep a re-login to the same server from polling.
    mNotifyQueue.cancelAllOperations();
    // A day's recording lists are dozens of queries: none is sent after logout.
    mQueryTimeDisplayQueue.cancelAllOperations();

    // Swapped out under the lock, and the listeners are let go at return, outside it.
    std::vector<std::shared_ptr<KLDataServiceDelegate>> listeners;
    {
        std::lock_guard guard(mLock);
        listeners.swap(mArrayListeners);
    }
    return true;
}
