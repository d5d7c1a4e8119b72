// The cameras' own home pages: served, refused, and only on loopback.
#include "NvrSim.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>
#include <httplib.h>

namespace wp::test {
namespace {

// Builds one camera entry. A null homePage leaves out the home_page key altogether, as for the
// Plain channel.
nlohmann::json camera(const char *ip, int port, const char *homePage)
{
    nlohmann::json camera = {{"brand", "SimCam"}, {"model", "SC-200"}, {"umsid", "0001A2B3C4D5E6F0"},
                             {"ip", ip},          {"port", port},      {"user", "cam"},
                             {"password", "cam-pass"}};
    if (homePage)
        camera["home_page"] = homePage;
    return camera;
}

// Five channels, one for each case: a page on a loopback address with port 0, a refusing camera, a
// page on an address away from loopback, a page on the port given as taken, and a camera with no
// home page. The first name holds '&', '<' and '>' to check escaping.
std::string scenario(int takenPort)
{
    const nlohmann::json all = "all";
    return nlohmann::json{
        {"users",
         {{{"name", "admin"},
           {"password", "admin-pass"},
           {"rights", {{"monitor", all}, {"playback", all}, {"ptz", all}, {"audio", all}}}}}},
        {"channels",
         {{{"name", "Gate & <Yard>"}, {"camera", camera("127.0.0.21", 0, "page")}},
          {{"name", "Dock"}, {"camera", camera("127.0.0.22", 0, "refuse")}},
          {{"name", "Far"}, {"camera", camera("198.51.100.7", 80, "page")}},
          {{"name", "Busy"}, {"camera", camera("127.0.0.1", takenPort, "page")}},
          {{"name", "Plain"}, {"camera", camera("127.0.0.24", 8080, nullptr)}}}}}
        .dump();
}

// The address and port param.cgi announces for a slot.
std::pair<std::string, int> announced(const NvrSim &sim, int slot)
{
    // Asks param.cgi with the admin's Basic credentials. A failed request, or a body without the
    // tags, gives an empty host and port 0.
    httplib::Client client("127.0.0.1", sim.httpPort());
    client.set_basic_auth("admin", "admin-pass");
    const auto reply =
        client.Get("/cgi-bin/param.cgi?action=list&group=Channel.Connection&channel_id=" + std::to_string(slot));
    const QString body = reply ? QString::fromStdString(reply->body) : QString();
    static const QRegularExpression address(QStringLiteral("<ipaddress>([^<]*)</ipaddress><port>([0-9]+)</port>"));
    const auto match = address.match(body);
    return {match.captured(1).toStdString(), match.captured(2).toInt()};
}

TEST(SimCameraPages, ServeRefuseOrStayAwayAsTheScenarioSays)
{
    // The simulator's own port is taken by then: the camera that asks for it gets another one.
    NvrSim probe;
    // The probe stays alive for the whole test, so its port is still bound when the Busy camera
    // asks for it.
    NvrSim sim(scenario(probe.httpPort()));

    const auto [pageHost, pagePort] = announced(sim, 0);
    ASSERT_EQ(pageHost, "127.0.0.21");
    ASSERT_GT(pagePort, 0) << "port 0 becomes the bound port";
    httplib::Client page(pageHost, pagePort);
    const auto served = page.Get("/");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_NE(served->body.find("<title>SimCam SC-200</title>"), std::string::npos);
    EXPECT_NE(served->body.find("Gate &amp; &lt;Yard&gt;"), std::string::npos) << "names are escaped";
    EXPECT_EQ(page.Get("/favicon.ico")->status, 404);

    // Two entries: the "/" request and the favicon request, which was answered 404.
    const auto log = sim.controlGet("/sim/camera-pages/log");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["path"], "/");
    // The Host header is logged as the client sent it, with the announced address and the bound
    // port.
    EXPECT_EQ(log[0]["headers"]["Host"], "127.0.0.21:" + std::to_string(pagePort));

    const auto [refusingHost, refusingPort] = announced(sim, 1);
    ASSERT_GT(refusingPort, 0);
    httplib::Client refusing(refusingHost, refusingPort);
    // The refusing camera's page must fail with a connection error; the timeout bounds how long
    // the test waits on it.
    refusing.set_connection_timeout(std::chrono::seconds(5));
    const auto refused = refusing.Get("/");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), httplib::Error::Connection);

    EXPECT_EQ(announced(sim, 2), std::make_pair(std::string("198.51.100.7"), 80))
        << "announced, but nothing is bound away from loopback";
    const auto busy = announced(sim, 3);
    EXPECT_NE(busy.second, probe.httpPort());
    // The Busy camera has been moved to another port, and its page is still served there.
    EXPECT_EQ(httplib::Client(busy.first, busy.second).Get("/")->status, 200);
    EXPECT_EQ(announced(sim, 4).second, 8080) << "a camera without a home page keeps its port";
}

} // namespace
} // namespace wp::test
