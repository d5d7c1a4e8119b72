#pragma once

#include "datastore/LFDataStoreNode.h"

// Reads a node's whole data at once.
class LFDataStoreNodeReader : public LFDynamicClass<LFDataStoreNodeReader, LFDataStoreNode>
{
public:
    using LFDynamicClass::LFDynamicClass;

    // None when the data file is missing or unreadable.
    std::optional<QByteArray> data();
};
