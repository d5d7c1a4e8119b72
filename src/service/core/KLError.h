#pragma once

#include <QString>

// An error as the rest of the system reports it upward: a domain text and a
// code (the pair callers test), plus an optional human-readable description.
struct KLError {
    QString domain;
    int code = 0;
    QString description;
    // The SHA-256 fingerprint ("AB:CD:...") of the certificate a server showed,
    // when the error is about that certificate; the user may choose to pin it.
    QString certificateFingerprint = {};

    bool isNull() const { return domain.isEmpty() && code == 0; }
    bool operator==(const KLError &o) const { return domain == o.domain && code == o.code; }
};

// Domain of the queued server operations.
inline const QString NSOperationRequestErrorDomain = QStringLiteral("KLOperationErrorDomain");

// Codes of that domain for a login refused over the server's certificate;
// both errors carry its fingerprint. 8: the certificate does not verify and
// none is pinned for the address (pinning it lets the login through); 9: the
// certificate is not the one pinned for the address.
inline constexpr int KLOperationErrorUntrustedCertificate = 8;
inline constexpr int KLOperationErrorCertificateMismatch = 9;
// The server's host name does not resolve.
inline constexpr int KLOperationErrorHostNotFound = 10;
