/*
 * Keeps one lazily built map from address:port to scheme, each access under one mutex.
 */
#include "service/http/HttpCredentialCache.h"

namespace wp {

HttpCredentialCache &HttpCredentialCache::shared()
{
    static HttpCredentialCache cache;
    return cache;
}

HttpAuthScheme HttpCredentialCache::schemeFor(const QString &hostPort) const
{
    std::lock_guard g(lock_);
    return schemes_.value(hostPort, HttpAuthScheme::None);
}

void HttpCredentialCache::remember(const QString &hostPort, HttpAuthScheme scheme)
{
    std::lock_guard g(lock_);
    // None is removed rather than stored, so it reads the same as an address never seen.
    if (scheme == HttpAuthScheme::None)
        schemes_.remove(hostPort);
    else
        schemes_.insert(hostPort, scheme);
}

void HttpCredentialCache::forget(const QString &hostPort)
{
    std::lock_guard g(lock_);
    schemes_.remove(hostPort);
}

} // namespace wp
