#pragma once

#include <QHash>
#include <QString>

#include <mutex>

namespace wp {

enum class HttpAuthScheme { None, Basic, Digest };

// Remembers, per "address:port", the authentication scheme that last
// succeeded, so that later requests to that server answer without waiting for
// a challenge. Process-wide; safe to use from any thread.
class HttpCredentialCache {
public:
    static HttpCredentialCache &shared();

    HttpAuthScheme schemeFor(const QString &hostPort) const;
    void remember(const QString &hostPort, HttpAuthScheme scheme);
    void forget(const QString &hostPort);

private:
    HttpCredentialCache() = default;

    mutable std::mutex lock_;
    QHash<QString, HttpAuthScheme> schemes_;
};

} // namespace wp
