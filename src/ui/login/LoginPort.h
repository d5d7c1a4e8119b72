#pragma once

#include <QString>

#include <optional>

// How the login window reads its port field and what the SSL switch does to it.
class LoginPort {
public:
    // The number the text starts with, after blanks and an optional sign;
    // 0 when it starts with no digit ("443abc" is 443). Beyond the 32-bit
    // range it saturates.
    static qint32 leadingInteger(const QString &text);

    // The port the text names: digits alone (blanks around them allowed)
    // from 1 to 65535; nothing for anything else, the empty text included.
    static std::optional<qint32> portNumber(const QString &text);

    // The port text after the SSL switch turned on or off: the standard
    // port of the other scheme in place of a standard one (80 and 8080 to
    // 443 on, 443 to 80 off); nothing for any other port, which stays as typed.
    static std::optional<QString> afterSslSwitch(bool sslOn, const QString &portText);
};
