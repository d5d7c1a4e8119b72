#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class KLLogEvent;
class KLNVRLogEventManagerDelegate;
class KLNVRServer;

// Keeps every event-log record of each server once, keyed by its sequence
// number, and tells the listeners which records are new. A batch that brings
// nothing new but changes a stored record is told as an update with no new
// records, so that a list showing the record can read it again.
//
// Threads: batches are merged on the event-log query's thread while listeners
// are added and removed, and the records read, on the main thread; the maps
// and the listener list are guarded, and listeners are called outside the
// lock on a copy of the list that shares no storage with it (a copy-on-write
// list would be detached outside the lock while the main thread changes the
// original), so a listener may read the store.
class KLNVRLogEventManager {
public:
    using EventList = QList<std::shared_ptr<KLLogEvent>>;

    KLNVRLogEventManager() = default;
    KLNVRLogEventManager(const KLNVRLogEventManager &) = delete;
    KLNVRLogEventManager &operator=(const KLNVRLogEventManager &) = delete;

    void addEvents(const EventList &events, const std::shared_ptr<KLNVRServer> &server);
    void clearAllLogEventsOfNVR(const std::shared_ptr<KLNVRServer> &server);
    void clearAllLogEvents();
    // Newest first.
    EventList getLogEventsOfNVR(const std::shared_ptr<KLNVRServer> &server) const;
    EventList getAllEvents() const;

    // False when the listener is already registered. Listeners are held until removed.
    bool addListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener);
    void removeListener(const std::shared_ptr<KLNVRLogEventManagerDelegate> &listener);
    // Drops every record, then every listener.
    void stopAndremoveAllListener();

private:
    // Sequence number -> record.
    using EventMap = QHash<QString, std::shared_ptr<KLLogEvent>>;
    static QString serverKey(const KLNVRServer &server);

    mutable std::mutex mLock;
    QHash<QString, EventMap> mDictionaryLogEvents;
    std::vector<std::shared_ptr<KLNVRLogEventManagerDelegate>> mArrayLogEventListener;
};
