// Which camera addresses the home-page browser loads: a host and a port from
// the server, and nothing else.
#include "ui/homepage/CameraHomePageAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(HomePageAddress, OnlyAHostAndAPortBecomeTheAddress)
{
    const struct {
        const char *address;
        qint64 port;
        const char *expected;
    } cases[] = {
        {"127.0.0.21", 8080, "http://127.0.0.21:8080"},
        {"cam-7.example", 80, "http://cam-7.example:80"},
        {" 127.0.0.21\n", 80, "http://127.0.0.21:80"},
        {"fe80::1", 80, "http://[fe80::1]:80"},
        {"evil.example/admin?x", 80, ""},
        {"user:secret@127.0.0.21", 80, ""},
        {"127.0.0.21#frag", 80, ""},
        {"two words", 80, ""},
        {"", 80, ""},
        {"127.0.0.21", 0, ""},
        {"127.0.0.21", 70000, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wp::ui::cameraHomePageAddress(QString::fromUtf8(c.address), c.port), QString::fromUtf8(c.expected))
            << c.address << " " << c.port;
}

TEST(HomePageAddress, TheBrowserLoadsPlainWebAddressesOnly)
{
    const struct {
        const char *text;
        bool loads;
    } cases[] = {
        {"http://127.0.0.21:8080", true},
        {"http://127.0.0.21:8080/", true},
        {"https://cam-7.example:443", true},
        {"http://127.0.0.21", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://admin:pass@127.0.0.21:80", false},
        {"http://127.0.0.21:80/admin", false},
        {"http://127.0.0.21:80?user=admin", false},
        {"http://127.0.0.21:80#top", false},
        {"http://evil.example/path?x:80", false},
        {"http://:80", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wp::ui::cameraHomePageURL(QString::fromUtf8(c.text)).isValid(), c.loads) << c.text;
}

} // namespace
