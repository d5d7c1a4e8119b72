/*
 * Tests ServiceBridge, which takes service notifications through its notify calls and emits them
 * as Qt signals. Calls on the main thread emit at once, while calls from other threads arrive
 * later on the main thread. Queued calls are dropped when their receiver or the bridge itself is
 * gone, and a bridge released on another thread is destroyed on the main thread. startListening
 * registers the bridge once with KLDataService, and stopListening removes that registration again.
 */
#include "ui/common/ServiceBridge.h"

#include "EventLoop.h"
#include "service/dataservice/KLDataService.h"
#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "service/records/KLNVRServer.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using wp::test::spinUntil;
using wp::test::spinUntilQueuedWorkRan;
using wp::ui::ServiceBridge;

namespace {

// Counts one signal of the bridge and notes the thread it arrived on.
struct Ear {
    // heard counts the emissions seen; thread holds the thread of the most recent one.
    int heard = 0;
    QThread *thread = nullptr;
    void hear()
    {
        ++heard;
        thread = QThread::currentThread();
    }
};

} // namespace

TEST(ServiceBridge, MainThreadCallsAreSignalledAtOnce)
{
    auto bridge = ServiceBridge::create();
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 80, false);
    Ear ear;
    qint64 channel = -1;
    QObject::connect(bridge.get(), &ServiceBridge::monitorPermissionChanged,
                     [&](qint64 idx, std::shared_ptr<KLNVRServer> from) {
                         channel = idx;
                         EXPECT_EQ(from, server);
                         ear.hear();
                     });
    KLError error;
    QObject::connect(bridge.get(), &ServiceBridge::loginFail, [&](KLError e) { error = e; });

    bridge->notifyMonitorPermissionChanged(3, server);
    bridge->notifyLoginFail({NSOperationRequestErrorDomain, 3, {}});
    // No event loop has run yet, so these values show that the emission happened directly on the
    // calling thread.
    EXPECT_EQ(ear.heard, 1);
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(error.code, 3);
}

TEST(ServiceBridge, CallsFromOtherThreadsArriveOnTheMainThread)
{
    auto bridge = ServiceBridge::create();
    QObject receiver;
    Ear files, spans, finished;
    bool alarm = false;
    QObject::connect(bridge.get(), &ServiceBridge::recFileNamesReceived, &receiver,
                     [&](qint64, std::shared_ptr<KLNVRServer>, bool isAlarm) {
                         alarm = isAlarm;
                         files.hear();
                     });
    QObject::connect(bridge.get(), &ServiceBridge::edgeRecordingDataReceived, &receiver,
                     [&](qint64, std::shared_ptr<KLNVRServer>) { spans.hear(); });
    QObject::connect(bridge.get(), &ServiceBridge::recordingListsFinished, &receiver, [&] { finished.hear(); });

    std::thread worker([&] {
        bridge->notifyGetRecfileNamesOfChannelIdx(2, nullptr, true);
        bridge->notifyGetEdgeRecordingDataOfChannelIdx(2, nullptr);
        bridge->notifyRecordingListsFinished();
    });
    worker.join();
    // The worker has finished all three calls, yet no handler has run: the emissions are waiting
    // for the main thread's event loop.
    EXPECT_EQ(files.heard, 0) << "nothing runs on the worker";
    // The main thread's events are run until all three signals have arrived; the assertion fails
    // if they never do.
    ASSERT_TRUE(spinUntil([&] { return files.heard == 1 && spans.heard == 1 && finished.heard == 1; }));
    EXPECT_EQ(files.thread, QThread::currentThread());
    EXPECT_EQ(spans.thread, QThread::currentThread());
    EXPECT_EQ(finished.thread, QThread::currentThread());
    // The alarm flag passed on the worker thread arrives unchanged on the main thread.
    EXPECT_TRUE(alarm);
}

TEST(ServiceBridge, EventLogUpdatesOfTheRealStoreReachTheWindowOnTheMainThread)
{
    KLDataService &service = KLDataService::sharedInstance();
    auto bridge = ServiceBridge::create();
    bridge->startListening(service);
    // Both registrations return false for a bridge that is already registered, so false shows that
    // startListening made them.
    EXPECT_FALSE(service.addListener(bridge)) << "registered once";
    EXPECT_FALSE(service.registerLogEventManagerListener(bridge));

    Ear ear;
    qint32 newCount = 0;
    QObject::connect(bridge.get(), &ServiceBridge::logEventUpdate,
                     [&](qint32 count, qint32, QList<std::shared_ptr<KLLogEvent>> events) {
                         newCount = count;
                         EXPECT_EQ(events.size(), 1);
                         ear.hear();
                     });
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("192.0.2.7"), 80, false);
    // The event is added from a worker, as a service thread would add it, yet the handler must
    // still run on the main thread.
    std::thread worker([&] {
        service.logEventManager().addEvents({std::make_shared<KLLogEvent>(QStringLiteral("41"))}, server);
    });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return ear.heard == 1; }));
    EXPECT_EQ(ear.thread, QThread::currentThread());
    EXPECT_EQ(newCount, 1);

    bridge->stopListening(service);
    // The data service is a shared singleton, so its log is cleared to keep this event out of
    // later tests.
    service.logEventManager().clearAllLogEvents();
    // True here proves that stopListening removed the registration; removeListener then undoes
    // this test's own registration.
    EXPECT_TRUE(service.addListener(bridge)) << "the registration is gone";
    service.removeListener(bridge);
}

TEST(ServiceBridge, ACallForAWindowThatIsGoneIsDropped)
{
    // The receiver goes before the queued call runs.
    auto bridge = ServiceBridge::create();
    auto *receiver = new QObject;
    int heard = 0;
    QObject::connect(bridge.get(), &ServiceBridge::logEventUpdate, receiver,
                     [&](qint32, qint32, QList<std::shared_ptr<KLLogEvent>>) { ++heard; });
    // The call is queued and its thread joined before the receiver is deleted, so the receiver is
    // gone when the loop runs.
    std::thread([&] { bridge->notifyLogEventUpdate(1, 0, {}); }).join();
    delete receiver;
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(heard, 0);

    // The bridge itself goes (the window let it go, the service no longer holds it).
    auto gone = ServiceBridge::create();
    QObject::connect(gone.get(), &ServiceBridge::logEventUpdate,
                     [&](qint32, qint32, QList<std::shared_ptr<KLLogEvent>>) { ++heard; });
    std::thread([&] { gone->notifyLogEventUpdate(1, 0, {}); }).join();
    // The last owner lets go before the loop runs, so the queued emission finds no bridge and must
    // be dropped.
    gone.reset();
    ASSERT_TRUE(spinUntilQueuedWorkRan());
    EXPECT_EQ(heard, 0);
}

TEST(ServiceBridge, ABridgeLetGoOnAServiceThreadIsDeletedOnTheMainThread)
{
    auto bridge = ServiceBridge::create();
    QThread *deletedOn = nullptr;
    QObject::connect(bridge.get(), &QObject::destroyed, [&] { deletedOn = QThread::currentThread(); });
    // The lambda holds the only reference and drops it on its own thread; the bridge is not
    // deleted there.
    std::thread([held = std::move(bridge)]() mutable { held.reset(); }).join();
    // Deletion happens later, through the main thread's event loop, so the test spins until
    // destroyed fires.
    ASSERT_TRUE(spinUntil([&] { return deletedOn != nullptr; }));
    EXPECT_EQ(deletedOn, QThread::currentThread());
}
