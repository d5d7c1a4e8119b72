#pragma once

#include "datastore/LFDataStoreNode.h"

#include <QFile>
#include <QObject>
#include <QThread>

#include <memory>

class LFDataStoreNodeStreamReaderDelegate;
class LFNodeCipher;

// Reads a node's data in caller-sized chunks, deciphered chunk by chunk.
// Scheduled on a thread's event loop, it tells its delegate when data can be
// read and when the data ended. A reader is used on one thread, and that is
// the thread it is scheduled on.
class LFDataStoreNodeStreamReader : public LFDynamicClass<LFDataStoreNodeStreamReader, LFDataStoreNode>
{
public:
    enum class StreamStatus { NotOpen, Open, AtEnd, Error };

    using LFDynamicClass::LFDynamicClass;
    ~LFDataStoreNodeStreamReader() override;

    // Refused (false) for any thread but the calling one.
    bool scheduleReadStreamInRunLoop(QThread *runLoop);
    void unscheduleReadStreamInRunLoop(QThread *runLoop);

    // Up to length bytes; none at the end of the data, on a read error, or
    // without a stream; streamStatus() tells which. Data that ends before the
    // node's recorded length is an error, not the end.
    std::optional<QByteArray> readDataOfLength(qint64 length);
    StreamStatus streamStatus() const { return status_; }

    LFDataStoreNodeStreamReaderDelegate *delegate() const { return delegate_; }
    void setDelegate(LFDataStoreNodeStreamReaderDelegate *delegate) { delegate_ = delegate; }

protected:
    bool initialize() override;

private:
    void postStreamEvent();
    void deliverStreamEvent();

    std::unique_ptr<QFile> stream_;
    std::unique_ptr<LFNodeCipher> cipher_;
    // Lives on the scheduled thread; its destruction drops pending events.
    std::unique_ptr<QObject> runLoopTarget_;
    QThread *runLoop_ = nullptr;
    LFDataStoreNodeStreamReaderDelegate *delegate_ = nullptr;
    StreamStatus status_ = StreamStatus::NotOpen;
    quint64 bytesRead_ = 0;
    bool eventPending_ = false;
    bool endDelivered_ = false;
};
