#pragma once

#include <QList>

#include <memory>

class KLLogEvent;

// A listener of the event-log store. Called on the thread that merged the
// batch (the event-log query's thread), never on the main thread.
class KLNVRLogEventManagerDelegate {
public:
    virtual ~KLNVRLogEventManagerDelegate() = default;

    // The new records of a batch; (0, 0, none) when the batch only changed
    // records the store held already.
    virtual void notifyLogEventUpdate(qint32 newEventCount, qint32 diskEventCount,
                                      const QList<std::shared_ptr<KLLogEvent>> &eventArray) = 0;

protected:
    KLNVRLogEventManagerDelegate() = default;
    KLNVRLogEventManagerDelegate(const KLNVRLogEventManagerDelegate &) = default;
    KLNVRLogEventManagerDelegate &operator=(const KLNVRLogEventManagerDelegate &) = default;
};
