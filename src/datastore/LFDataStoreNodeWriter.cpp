/*
 * Writes the data in one go and records its length before the node enters the store's index.
 */
#include "datastore/LFDataStoreNodeWriter.h"

#include "datastore/LFImageDataFetcher.h"

bool LFDataStoreNodeWriter::writeData(const QByteArray &data)
{
    if (!setPrivateData(data, dataPath(), QString()))
        return false;
    setDataLength(quint64(data.size()));
    dataStore().insertNode(*this);
    return true;
}
