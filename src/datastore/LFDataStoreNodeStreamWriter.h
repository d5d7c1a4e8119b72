#pragma once

#include "datastore/LFDataStoreNodeWriter.h"

#include <QFile>

#include <memory>
#include <mutex>

class LFNodeCipher;

// Writes a node's data in chunks to a temporary file inside the store's root,
// which replaces the data file when the writing ends. A writer that is
// aborted or released unfinished leaves no trace.
class LFDataStoreNodeStreamWriter : public LFDynamicClass<LFDataStoreNodeStreamWriter, LFDataStoreNodeWriter>
{
public:
    using LFDynamicClass::LFDynamicClass;
    ~LFDataStoreNodeStreamWriter() override;

    const QString &temporaryPath() const { return temporaryPath_; }

    // False once the stream is closed or when the write fails; a failed
    // append makes endWriting() fail too.
    bool appendData(const QByteArray &data);
    // Moves the temporary file over the data file, records length and last
    // access, and enters the node in the index; false (and no trace) on failure.
    bool endWriting();
    void abortWriting();
    bool writeData(const QByteArray &data) override;

protected:
    bool initialize() override;

private:
    void abortLocked();

    std::mutex mutex_;
    QString temporaryPath_;
    std::unique_ptr<QFile> stream_;
    std::unique_ptr<LFNodeCipher> cipher_;
    bool failed_ = false;
};
