#pragma once

#include <QString>

// An error as the rest of the system reports it upward: a domain text and a
// code (the pair callers test), plus an optional human-readable description.
struct KLError {
    QString domain;
    int code = 0;
    QString description;

    bool isNull() const { return domain.isEmpty() && code == 0; }
    bool operator==(const KLError &o) const { return domain == o.domain && code == o.code; }
};

// Domain of the queued server operations.
inline const QString NSOperationRequestErrorDomain = QStringLiteral("KLOperationErrorDomain");
