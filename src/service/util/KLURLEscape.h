#pragma once

#include <QString>

// Percent-escaping of outside text (user names, command arguments) that goes
// into a query value.
class KLURLEscape {
public:
    // The text's UTF-8 bytes with letters, digits and "-._~" kept and every
    // other byte as "%XX" (upper case), so "&", "+", "=", "#" and the space
    // ("%20") cannot change the query.
    static QString escapeQueryValue(const QString &text);
};
