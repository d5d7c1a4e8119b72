#pragma once

#include <QString>

#include <cstddef>

class LFImageDataFetcher;

// The store's optional delegate: it names the nodes and supplies the cipher.
// All four are called whenever a delegate is set. A cipher handle is opaque to
// the store; the transform keeps the length, serves both directions and is
// called chunk by chunk by the stream readers and writers, so it must carry
// its state between calls on one handle.
class LFImageDataFetcherDelegate
{
public:
    virtual ~LFImageDataFetcherDelegate() = default;

    // The hashed key for a key: plain ASCII letters and digits, five or more.
    virtual QString dataStore(LFImageDataFetcher &store, const QString &key) = 0;
    // A new cipher for a node's key and a salt (null for the data file).
    virtual void *dataStore(LFImageDataFetcher &store, const QString &key, const QString &salt) = 0;
    // Transforms length bytes from source into destination.
    virtual void dataStore(LFImageDataFetcher &store, void *cipher, const char *source, char *destination,
                           std::size_t length) = 0;
    // Releases a cipher.
    virtual void dataStore(LFImageDataFetcher &store, void *cipher) = 0;
};
