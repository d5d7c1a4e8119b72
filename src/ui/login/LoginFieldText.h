#pragma once

#include <QString>

#include <optional>

// What the login window's fields may hold: characters a user can see. A
// control character (tab, line break, NUL, DEL), a format character (a
// zero-width space or joiner, a direction mark, a byte-order mark) or a line
// or paragraph separator draws as nothing in a text field, so the field looks
// right while its text is not what it shows. Such a character is told by
// name and place, since the eye cannot find it.
class LoginFieldText {
public:
    struct InvisibleCharacter {
        char32_t codePoint;
        // From 1, counted in the characters the user sees: a character made
        // of a pair of 16-bit units, or of a letter and its accent, is one.
        qsizetype position;
        bool operator==(const InvisibleCharacter &) const = default;
    };

    static bool hasInvisibleCharacter(const QString &text);
    // The first invisible character of `text`. With `blanksAround`, blanks at
    // either end are no part of the text (a login trims them from the address
    // and the port), though they count for the position.
    static std::optional<InvisibleCharacter> firstInvisibleCharacter(const QString &text, bool blanksAround = false);
    // Its common name and code point, as an alert names it: "a tab (U+0009)",
    // "a zero-width space (U+200B)", "a control character (U+001B)".
    static QString nameOf(char32_t codePoint);
};
