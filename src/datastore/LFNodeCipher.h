/*
 * Declares a non-copyable owner of a delegate cipher handle, keeping references to the store and
 * delegate, which must outlive it.
 */
#pragma once

#include <QByteArray>
#include <QString>

class LFImageDataFetcher;
class LFImageDataFetcherDelegate;

// Owns one cipher handle from the store's delegate for its lifetime.
class LFNodeCipher
{
public:
    LFNodeCipher(LFImageDataFetcher &store, LFImageDataFetcherDelegate &delegate, const QString &key,
                 const QString &salt);
    // Copying is barred because each copy's destructor would release the same handle.
    LFNodeCipher(const LFNodeCipher &) = delete;
    LFNodeCipher &operator=(const LFNodeCipher &) = delete;
    ~LFNodeCipher();

    QByteArray transform(const QByteArray &bytes);

private:
    LFImageDataFetcher &store_;
    LFImageDataFetcherDelegate &delegate_;
    void *cipher_;
};
