/*
 * Holds one delegate cipher for a node: obtained on construction, applied by transform, released
 * on destruction.
 */
#include "datastore/LFNodeCipher.h"

#include "datastore/LFImageDataFetcherDelegate.h"

LFNodeCipher::LFNodeCipher(LFImageDataFetcher &store, LFImageDataFetcherDelegate &delegate,
                           const QString &key, const QString &salt)
    : store_(store), delegate_(delegate), cipher_(delegate.dataStore(store, key, salt))
{
}

LFNodeCipher::~LFNodeCipher()
{
    delegate_.dataStore(store_, cipher_);
}

QByteArray LFNodeCipher::transform(const QByteArray &bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    // Empty input skips the delegate and yields an empty array; otherwise the output has the
    // input's size.
    if (!bytes.isEmpty())
        delegate_.dataStore(store_, cipher_, bytes.constData(), out.data(), std::size_t(bytes.size()));
    return out;
}
