#pragma once

#include <QHash>
#include <QString>

#include <mutex>

namespace wp {

// Certificates the user chose to trust although they do not verify against
// the system store, one SHA-256 fingerprint ("AB:CD:...") per "address:port".
// Process-wide; safe to use from any thread.
class TlsTrustStore {
public:
    static TlsTrustStore &shared();

    void pin(const QString &hostPort, const QString &fingerprint);
    void unpin(const QString &hostPort);
    // Empty when nothing is pinned for hostPort.
    QString pinnedFingerprint(const QString &hostPort) const;

private:
    TlsTrustStore() = default;

    mutable std::mutex lock_;
    QHash<QString, QString> pins_;
};

} // namespace wp
