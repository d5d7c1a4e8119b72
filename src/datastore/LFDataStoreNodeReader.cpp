/*
 * Reads the whole data file through the node's shared read path, with no salt.
 */
#include "datastore/LFDataStoreNodeReader.h"

std::optional<QByteArray> LFDataStoreNodeReader::data()
{
    return privateDatawithPath(dataPath(), QString());
}
