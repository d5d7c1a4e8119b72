/*
 * Holds the process-wide pins, one fingerprint per address:port, with every read and write taken
 * under one mutex.
 */
#include "service/http/TlsTrustStore.h"

namespace wp {

TlsTrustStore &TlsTrustStore::shared()
{
    static TlsTrustStore store;
    return store;
}

void TlsTrustStore::pin(const QString &hostPort, const QString &fingerprint)
{
    std::lock_guard g(lock_);
    // Upper-cased to match fingerprints computed as upper-case hex when compared.
    pins_.insert(hostPort, fingerprint.toUpper());
}

void TlsTrustStore::unpin(const QString &hostPort)
{
    std::lock_guard g(lock_);
    pins_.remove(hostPort);
}

QString TlsTrustStore::pinnedFingerprint(const QString &hostPort) const
{
    std::lock_guard g(lock_);
    return pins_.value(hostPort);
}

} // namespace wp
