#pragma once

#include <QString>

class QSettings;

// Server certificates the user chose to trust although they do not verify:
// kept in the settings (group "trusted_certificates", key "address:port",
// value the SHA-256 fingerprint; not secret) and pinned in the HTTP layer's
// trust store, which then accepts exactly that certificate at that address.
//
// Threads: main thread (the settings); the trust store itself is thread-safe.
class TrustedCertificates {
public:
    // Pins every stored certificate; start-up runs it before any login.
    static void load(QSettings &settings);
    // Pins the certificate and stores it for the next start.
    static void trust(QSettings &settings, const QString &hostPort, const QString &fingerprint);
    // The "address:port" under which the HTTP layer looks up the pin of a
    // server reached at that address and port.
    static QString hostPortOf(const QString &address, qint32 port);
};
