/*
 * Checks the two questions the login window asks of a field's text: whether any character in it
 * draws as nothing, and if so which one comes first, where the user would count it, and how the
 * alert names it. Each test walks a table of named rows, and each failure carries the row's name.
 * Visible text must pass, including accents, the no-break space and characters beyond 16 bits.
 * Control characters, zero-width and formatting characters, line and paragraph separators, and a
 * lone surrogate must not.
 */
#include "ui/login/LoginFieldText.h"

#include <gtest/gtest.h>

#include <optional>

// The yes-or-no check alone: hasInvisibleCharacter must agree with the invisible column for every
// row, and empty text holds nothing invisible.
TEST(LoginFieldText, FindsWhatDrawsAsNothingAndLeavesEveryVisibleCharacter)
{
    // One row per case: a name printed on failure, the text as the field would hold it, and
    // whether anything in it draws as nothing.
    const struct {
        const char *name;
        // The NUL row is built with fromUtf16 and an explicit length of 11, since a literal would
        // end at the NUL; the x after it shows that the text goes on past it.
        QString text;
        bool invisible;
    } cases[] = {
        {"plain address", QStringLiteral("127.0.0.1"), false},
        {"blank", QStringLiteral("John Smith"), false},
        {"accented letters", QStringLiteral("J\u00f6rg-\u00e9t\u00e9"), false},
        {"no-break space", QStringLiteral("a\u00a0b"), false},
        {"characters beyond 16 bits", QStringLiteral("nvr-\U0001F4F7-\U00020000"), false},
        {"empty", QString(), false},
        {"tab", QStringLiteral("127.0.0.\t1"), true},
        {"line feed", QStringLiteral("127.0.0.1\n"), true},
        {"carriage return", QStringLiteral("\r127.0.0.1"), true},
        {"NUL", QString::fromUtf16(u"127.0.0.1\0x", 11), true},
        {"start of heading", QStringLiteral("127.0.0.1\x01"), true},
        {"escape", QStringLiteral("adm\x1bin"), true},
        {"DEL", QStringLiteral("127.0.0.1\x7f"), true},
        {"C1 control", QStringLiteral("127.0.0.1\u0085"), true},
        {"zero-width space", QStringLiteral("127.0.0.1\u200b"), true},
        {"zero-width joiner", QStringLiteral("ad\u200dmin"), true},
        {"soft hyphen", QStringLiteral("nvr\u00adoffice"), true},
        {"right-to-left override", QStringLiteral("\u202e127.0.0.1"), true},
        {"byte-order mark", QStringLiteral("\ufeff8080"), true},
        {"line separator", QStringLiteral("127.0.0\u2028.1"), true},
        {"paragraph separator", QStringLiteral("127.0.0\u2029.1"), true},
        {"format character beyond 16 bits", QStringLiteral("nvr\U000E0001"), true},
        {"half of a surrogate pair", QString(QChar(0xd83d)) + QStringLiteral("nvr"), true},
    };
    // Streaming the name into the expectation tells which row failed, which the loop itself would
    // not show.
    for (const auto &c : cases)
        EXPECT_EQ(LoginFieldText::hasInvisibleCharacter(c.text), c.invisible) << c.name;
}

// The alert names the first invisible character and where it is, counted as
// the user counts what the field shows: a character beyond 16 bits, or a
// letter with a combining accent, is one. Blanks around an address or a port
// are skipped, as a login trims them, yet counted.
TEST(LoginFieldText, NamesTheFirstInvisibleCharacterAndItsPlace)
{
    using Found = LoginFieldText::InvisibleCharacter;
    // Rows for firstInvisibleCharacter: the text, whether blanks around it are skipped, the
    // expected find (nullopt when nothing is invisible), and the text nameOf should give for the
    // found code point.
    const struct {
        const char *name;
        QString text;
        // When true, leading and trailing blanks are not reported even when they are tabs or line
        // feeds, yet they still count toward the position: in two spaces, 80, a zero-width space
        // and a space, the find is at 5, after two spaces and two digits.
        bool blanksAround;
        // The position is one-based and counts characters as shown: a character beyond 16 bits
        // followed by a zero-width space is three UTF-16 units, yet the space is at 2; in Jo, a
        // combining diaeresis, rg and a zero-width space, the o and its accent count as one,
        // putting the space at 5.
        std::optional<Found> found;
        // The expected nameOf text, left empty where nothing is found, since it is then never
        // compared.
        const char *named;
    } cases[] = {
        {"zero-width space after an address", QStringLiteral("127.0.0.1\u200b"), false, Found{0x200b, 10},
         "a zero-width space (U+200B)"},
        {"tab inside", QStringLiteral("127.0.0.\t1"), false, Found{0x09, 9}, "a tab (U+0009)"},
        {"line feed", QStringLiteral("127.0.0.1\n"), false, Found{0x0a, 10}, "a line break (U+000A)"},
        {"carriage return first", QStringLiteral("\r127.0.0.1"), false, Found{0x0d, 1},
         "a carriage return (U+000D)"},
        {"zero-width joiner", QStringLiteral("ad\u200dmin"), false, Found{0x200d, 3}, "a zero-width joiner (U+200D)"},
        {"zero-width non-joiner", QStringLiteral("ab\u200cc"), false, Found{0x200c, 3},
         "a zero-width non-joiner (U+200C)"},
        {"word joiner", QStringLiteral("a\u2060b"), false, Found{0x2060, 2}, "a word joiner (U+2060)"},
        {"byte-order mark", QStringLiteral("\ufeff8080"), false, Found{0xfeff, 1},
         "a byte-order mark (zero-width no-break space, U+FEFF)"},
        {"soft hyphen", QStringLiteral("nvr\u00adoffice"), false, Found{0xad, 4}, "a soft hyphen (U+00AD)"},
        {"left-to-right mark", QStringLiteral("\u200e127.0.0.1"), false, Found{0x200e, 1},
         "a left-to-right mark (U+200E)"},
        {"right-to-left mark", QStringLiteral("admin\u200f"), false, Found{0x200f, 6},
         "a right-to-left mark (U+200F)"},
        {"line separator", QStringLiteral("127.0.0\u2028.1"), false, Found{0x2028, 8}, "a line separator (U+2028)"},
        {"paragraph separator", QStringLiteral("127.0.0\u2029.1"), false, Found{0x2029, 8},
         "a paragraph separator (U+2029)"},
        {"NUL", QString::fromUtf16(u"127.0.0.1\0x", 11), false, Found{0x00, 10}, "a control character (U+0000)"},
        {"escape", QStringLiteral("adm\x1bin"), false, Found{0x1b, 4}, "a control character (U+001B)"},
        {"DEL", QStringLiteral("80\x7f"), false, Found{0x7f, 3}, "a control character (U+007F)"},
        {"C1 control", QStringLiteral("127.0.0.1\u0085"), false, Found{0x85, 10}, "a control character (U+0085)"},
        {"right-to-left override", QStringLiteral("\u202e127.0.0.1"), false, Found{0x202e, 1},
         "a formatting character (U+202E)"},
        {"format character beyond 16 bits", QStringLiteral("nvr\U000E0001"), false, Found{0xe0001, 4},
         "a formatting character (U+E0001)"},
        {"half of a surrogate pair", QString(QChar(0xd83d)) + QStringLiteral("nvr"), false, Found{0xd83d, 1},
         "half of a character pair (U+D83D)"},
        {"the first of two", QStringLiteral("a\u200bb\tc"), false, Found{0x200b, 2}, "a zero-width space (U+200B)"},
        {"after a character beyond 16 bits", QStringLiteral("\U0001F4F7\u200b"), false, Found{0x200b, 2},
         "a zero-width space (U+200B)"},
        {"after a letter with a combining accent", QStringLiteral("Jo\u0308rg\u200b"), false, Found{0x200b, 5},
         "a zero-width space (U+200B)"},
        {"after blanks that are skipped", QStringLiteral("  80\u200b "), true, Found{0x200b, 5},
         "a zero-width space (U+200B)"},
        {"a tab among the blanks around", QStringLiteral("\t8080\n"), true, std::nullopt, ""},
        {"a tab not among blanks", QStringLiteral("\t8080"), false, Found{0x09, 1}, "a tab (U+0009)"},
        {"nothing invisible", QStringLiteral("nvr-\U0001F4F7 J\u00f6rg\u00a0"), false, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        // The trace labels every assertion in the body with the row's name, including the ASSERT
        // below.
        SCOPED_TRACE(c.name);
        const auto found = LoginFieldText::firstInvisibleCharacter(c.text, c.blanksAround);
        // ASSERT rather than EXPECT: on a mismatch the test returns, because dereferencing found
        // or c.found below would be undefined when either is empty.
        ASSERT_EQ(found.has_value(), c.found.has_value());
        // Both are empty here, so nothing was expected and there is nothing more to compare.
        if (!found)
            continue;
        // Both sides are cast to uint so that a failure prints the code point as a plain number.
        EXPECT_EQ(uint(found->codePoint), uint(c.found->codePoint));
        EXPECT_EQ(found->position, c.found->position);
        // nameOf is given the code point that was found, not the expected one, so the naming is
        // checked on the real result; the QString becomes std::string to compare with the row's
        // char text.
        EXPECT_EQ(LoginFieldText::nameOf(found->codePoint).toStdString(), c.named);
    }
}
