#include "datastore/LFDataStoreNodeStreamReader.h"

#include "datastore/LFDataStoreNodeStreamReaderDelegate.h"
#include "datastore/LFImageDataFetcher.h"
#include "datastore/LFNodeCipher.h"

LFDataStoreNodeStreamReader::~LFDataStoreNodeStreamReader() = default;

bool LFDataStoreNodeStreamReader::initialize()
{
    if (!LFDataStoreNode::initialize())
        return false;
    if (LFImageDataFetcherDelegate *delegate = dataStore().delegate())
        cipher_ = std::make_unique<LFNodeCipher>(dataStore(), *delegate, key(), QString());
    stream_ = std::make_unique<QFile>(dataPath());
    // A missing file leaves the reader without a stream: reads give none.
    if (stream_->open(QIODevice::ReadOnly))
        status_ = StreamStatus::Open;
    return true;
}

bool LFDataStoreNodeStreamReader::scheduleReadStreamInRunLoop(QThread *runLoop)
{
    if (runLoop != QThread::currentThread())
        return false;
    runLoop_ = runLoop;
    runLoopTarget_ = std::make_unique<QObject>();
    eventPending_ = false;
    postStreamEvent();
    return true;
}

void LFDataStoreNodeStreamReader::unscheduleReadStreamInRunLoop(QThread *runLoop)
{
    if (runLoop != runLoop_)
        return;
    runLoopTarget_.reset();
    runLoop_ = nullptr;
}

void LFDataStoreNodeStreamReader::postStreamEvent()
{
    if (!runLoopTarget_ || eventPending_ || status_ == StreamStatus::Error || endDelivered_)
        return;
    eventPending_ = true;
    QMetaObject::invokeMethod(
        runLoopTarget_.get(), [this] { deliverStreamEvent(); }, Qt::QueuedConnection);
}

void LFDataStoreNodeStreamReader::deliverStreamEvent()
{
    eventPending_ = false;
    if (!delegate_ || status_ == StreamStatus::Error || status_ == StreamStatus::NotOpen)
        return;
    if (status_ == StreamStatus::AtEnd) {
        endDelivered_ = true;
        delegate_->dataStoreNodeStreamReaderEndEncountered(*this);
        return;
    }
    // Only a read tells the end from data cut short, so the delegate reads
    // once more at the end of the file. The next event follows its read.
    delegate_->dataStoreNodeStreamReaderHasAvailableData(*this);
}

std::optional<QByteArray> LFDataStoreNodeStreamReader::readDataOfLength(qint64 length)
{
    if (status_ != StreamStatus::Open || length <= 0)
        return std::nullopt;
    QByteArray chunk(length, Qt::Uninitialized);
    const qint64 got = stream_->read(chunk.data(), length);
    if (got < 0) {
        status_ = StreamStatus::Error;
        return std::nullopt;
    }
    if (got == 0) {
        // A file shorter than the node's recorded length was cut short.
        status_ = bytesRead_ < dataLength() ? StreamStatus::Error : StreamStatus::AtEnd;
        postStreamEvent();
        return std::nullopt;
    }
    chunk.truncate(got);
    bytesRead_ += quint64(got);
    postStreamEvent();
    return cipher_ ? cipher_->transform(chunk) : chunk;
}
