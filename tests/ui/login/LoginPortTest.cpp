/*
 * Pins down three helpers behind the port field: the number a text starts with, the strict check
 * that names a real port, and the swap of standard ports when the SSL switch flips. Each test is a
 * table labelled by the text on failure.
 */
#include "ui/login/LoginPort.h"

#include <gtest/gtest.h>

#include <limits>

// leadingInteger skips leading blanks, takes a sign and stops at the first non-digit. No digits
// give 0, and values beyond qint32 stop at its limits rather than wrapping.
TEST(LoginPort, ReadsTheNumberTheTextStartsWith)
{
    const struct {
        const char *text;
        qint32 port;
    } cases[] = {
        {"8080", 8080},
        {"443abc", 443},
        {"  80", 80},
        {"+8443", 8443},
        {"-5", -5},
        {"", 0},
        {"abc443", 0},
        {"99999999999", std::numeric_limits<qint32>::max()},
        {"-99999999999", std::numeric_limits<qint32>::min()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoginPort::leadingInteger(QString::fromLatin1(c.text)), c.port) << c.text;
}

// Blanks around and leading zeros pass, but any sign, inner blank or trailing letter, or a value
// outside 1 to 65535, gives nullopt.
TEST(LoginPort, NamesAPortOnlyForDigitsFrom1To65535)
{
    const struct {
        const char *text;
        std::optional<qint32> port;
    } cases[] = {
        {"80", 80},          {"65535", 65535}, {"1", 1},           {" 8080 ", 8080},   {"00443", 443},
        {"0", std::nullopt}, {"65536", std::nullopt}, {"70000", std::nullopt}, {"99999999999", std::nullopt},
        {"-21410", std::nullopt}, {"+80", std::nullopt}, {"", std::nullopt}, {"443abc", std::nullopt},
        {"8 0", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoginPort::portNumber(QString::fromLatin1(c.text)), c.port) << c.text;
}

// Only 80 or 8080 switched on, which become 443, and 443 switched off, which becomes 80, change.
// 443abc counts as 443 because its leading number is read; everything else gives nullopt.
TEST(LoginPort, SslSwitchSwapsOnlyTheStandardPorts)
{
    const struct {
        bool sslOn;
        const char *port;
        const char *after; // null: left as typed
    } cases[] = {
        {true, "8080", "443"},  {true, "80", "443"},      {false, "443", "80"},  {false, "443abc", "80"},
        {false, "8080", nullptr}, // switching off never restores 8080
        {true, "443", nullptr},   {false, "80", nullptr}, {true, "8443", nullptr}, {false, "8443", nullptr},
        {true, "8081", nullptr},  {false, "8081", nullptr}, {true, "", nullptr},
    };
    for (const auto &c : cases) {
        const auto after = LoginPort::afterSslSwitch(c.sslOn, QString::fromLatin1(c.port));
        SCOPED_TRACE(std::string(c.sslOn ? "on " : "off ") + c.port);
        if (c.after)
            EXPECT_EQ(after, QString::fromLatin1(c.after));
        else
            EXPECT_FALSE(after.has_value());
    }
}
