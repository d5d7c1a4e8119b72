#include "ui/login/LoginFieldText.h"

#include <gtest/gtest.h>

TEST(LoginFieldText, FindsWhatDrawsAsNothingAndLeavesEveryVisibleCharacter)
{
    const struct {
        const char *name;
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
    for (const auto &c : cases)
        EXPECT_EQ(LoginFieldText::hasInvisibleCharacter(c.text), c.invisible) << c.name;
}
