#pragma once

#include "datastore/LFDataStoreNode.h"

// Writes a node's whole data at once.
class LFDataStoreNodeWriter : public LFDynamicClass<LFDataStoreNodeWriter, LFDataStoreNode>
{
public:
    using LFDynamicClass::LFDynamicClass;

    // Writes the data file atomically; only a node whose file was written
    // enters the index.
    virtual bool writeData(const QByteArray &data);
};
