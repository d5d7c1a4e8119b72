#pragma once

class LFDataStoreNodeStreamReader;

// Told on the reader's thread when data can be read and when the data ended.
class LFDataStoreNodeStreamReaderDelegate
{
public:
    virtual ~LFDataStoreNodeStreamReaderDelegate() = default;
    virtual void dataStoreNodeStreamReaderHasAvailableData(LFDataStoreNodeStreamReader &reader) = 0;
    virtual void dataStoreNodeStreamReaderEndEncountered(LFDataStoreNodeStreamReader &reader) = 0;
};
