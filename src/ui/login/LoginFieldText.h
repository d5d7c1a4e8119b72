#pragma once

#include <QString>

// What the login window's fields may hold: characters a user can see. A
// control character (tab, line break, NUL, DEL), a format character (a
// zero-width space or joiner, a direction mark, a byte-order mark) or a line
// or paragraph separator draws as nothing in a text field, so the field looks
// right while its text is not what it shows.
class LoginFieldText {
public:
    static bool hasInvisibleCharacter(const QString &text);
};
