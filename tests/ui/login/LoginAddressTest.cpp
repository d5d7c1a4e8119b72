#include "ui/login/LoginAddress.h"

#include <gtest/gtest.h>

TEST(LoginAddress, TakesAHostAloneAndNothingWithAPortOrAPath)
{
    const struct {
        const char *text;
        bool hostOnly;
    } cases[] = {
        {"127.0.0.1", true},          {"nvr.example", true},       {"NVR-1", true},
        {"::1", true},                {"fe80::1:2", true},         {"nonexistent.invalid", true},
        {"", false},                  {"127.0.0.1:99999", false},  {"nvr.example:80", false},
        {"[::1]:80", false},          {"[::1]", false},            {"127.0.0.1/cgi-bin", false},
        {"http://127.0.0.1", false},  {"admin@127.0.0.1", false},  {"nvr example", false},
        {" 127.0.0.1", false},        {"nvr?x", false},            {"nvr#x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoginAddress::isHostOnly(QString::fromLatin1(c.text)), c.hostOnly) << c.text;
}

TEST(LoginAddress, InvisibleCharactersAreRefusedWhereverTheyStand)
{
    // Read as C text, "127.0.0.1\0nvr.invalid" would be 127.0.0.1: the whole
    // text is what is checked and what would be used. A zero-width character
    // may vanish when a name is converted for the network, so that another
    // text than the one kept would be used.
    for (const QString &text : {QString::fromUtf16(u"127.0.0.1\0nvr.invalid", 22), QString::fromUtf16(u"127.0.0.1\0", 10),
                                QStringLiteral("nvr\x01.example"), QStringLiteral("127.0.0.1\x7f"),
                                QStringLiteral("nvr\u200b.example"), QStringLiteral("127.0.0.1\u200b"),
                                QStringLiteral("nvr\u00ad.example"), QStringLiteral("nvr.example\u2028")})
        EXPECT_FALSE(LoginAddress::isHostOnly(text)) << text.toStdString();
}
