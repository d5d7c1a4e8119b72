// The recording lists, the camera-edge spans and the camera controls as the
// simulator puts them on the wire.
#include "NvrSim.h"
#include "SimRequests.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace wp::test {
namespace {

// 2015-03-01T00:00:00Z
constexpr long long march1 = 1425168000;

// Starts from the default scenario and adds presets on channel 0. It also adds eight recordings on
// channels 1 and 2: normal ones, one alarm and edge spans. Two of them cross a boundary:
// 08:00–09:15 crosses an hour and 23:30–00:30 crosses midnight.
std::string recordingsScenario()
{
    auto json = nlohmann::json::parse(NvrSim::defaultScenario());
    // A null entry becomes an unset slot and an empty string a preset without a name. Both cases
    // are checked in the preset-list test.
    json["channels"][0]["camera"]["presets"] = {"Gate", nullptr, "", "\u5165\u53e3"};
    const auto recording = [](int channel, const char *type, const char *start, const char *end) {
        return nlohmann::json{{"channel", channel}, {"type", type}, {"start", start}, {"end", end}};
    };
    auto recovering = recording(1, "edge", "2015-03-01T10:00:00Z", "2015-03-01T11:00:00Z");
    // This is the only edge recording given a status. The edge-span test expects every other one
    // back as "finished".
    recovering["status"] = "recovering";
    // The list is not in time order. The edge-span test expects the 10:00 span before the 14:00
    // one, so the simulator must sort spans by start.
    json["recordings"] = {
        recording(1, "normal", "2015-03-01T08:00:00Z", "2015-03-01T09:15:00Z"),
        recording(1, "alarm", "2015-03-01T09:15:00Z", "2015-03-01T09:20:00Z"),
        recording(1, "normal", "2015-03-01T23:30:00Z", "2015-03-02T00:30:00Z"),
        recording(2, "normal", "2015-03-01T12:00:00Z", "2015-03-01T12:10:00Z"),
        recording(1, "edge", "2015-03-01T14:00:00Z", "2015-03-01T15:00:00Z"),
        recovering,
        recording(2, "edge", "2015-03-01T05:00:00Z", "2015-03-01T05:30:00Z"),
        recording(1, "edge", "2015-03-02T01:00:00Z", "2015-03-02T02:00:00Z"),
    };
    return json.dump();
}

// Splits on '\n' and drops each newline. For example, "a\nb\n" gives {"a", "b"}, and `from` ends
// at 4, which equals the size. Empty text gives an empty vector and passes the check.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
        out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    // Any text after the last newline is dropped from the result and reported here. The check does
    // not abort, so the caller still gets the complete lines.
    EXPECT_EQ(from, text.size()) << "every line ends with a newline";
    return out;
}

// The names a listing gives: the text from column 37 of its entry lines.
std::vector<std::string> names(const std::string &listing)
{
    std::vector<std::string> out;
    const auto all = lines(listing);
    // The first two lines are the echoed path and the status. A "-1" reply therefore gives an
    // empty vector.
    for (std::size_t i = 2; i < all.size(); ++i) {
        // The time field takes 21 characters, then a space. The size is right-aligned in the next
        // 15 characters, and one more space follows. That puts the name at column 37, and a length
        // of at least 38 means the name is not empty.
        EXPECT_GE(all[i].size(), 38u) << all[i];
        out.push_back(all[i].substr(37));
    }
    return out;
}

// One simulator serves the whole suite. Tests that read a log it keeps must clear that log first.
class SimRecordings : public ::testing::Test {
protected:
    // Its days and file names are those of UTC, whatever zone the tests run in.
    static void SetUpTestSuite()
    {
        sim = std::make_unique<NvrSim>(recordingsScenario(), std::vector<std::string>{"--tz", "UTC"});
    }
    static void TearDownTestSuite() { sim.reset(); }
    static std::unique_ptr<NvrSim> sim;
};
// The static member needs a definition outside the class.
std::unique_ptr<NvrSim> SimRecordings::sim;

TEST_F(SimRecordings, ListingHasThePathTheStatusAndFixedColumns)
{
    // Each hour directory is a "D" line with size 4096 and its two-digit hour as the name. Its
    // time is the end of that hour's recording: 09:00 for 08 and 09:15 for 09. For 23 it is the
    // next day's midnight, even though that file's name ends at 23-59-59. The edge spans at 10:00
    // and 14:00 give no directory.
    EXPECT_EQ(get(*sim, "/cgi-bin/rec_file.cgi?func=0&path=/record_nvr/channel1/2015-03-01"),
              "/record_nvr/channel1/2015-03-01\n"
              "0\n"
              "D 2015-03-01 09:00:00           4096 08\n"
              "D 2015-03-01 09:15:00           4096 09\n"
              "D 2015-03-02 00:00:00           4096 23\n");
    // A file line carries the end of the piece as its time. Its name is the date followed by
    // start~end.
    EXPECT_EQ(get(*sim, "/cgi-bin/rec_file.cgi?func=0&path=/record_nvr/channel1/2015-03-01/08"),
              "/record_nvr/channel1/2015-03-01/08\n"
              "0\n"
              "F 2015-03-01 09:00:00      235929600 2015-03-01 08-00-00~09-00-00.avi\n");
}

// A recording is cut at every hour (and so every day) it crosses; normal and
// alarm recordings live in separate trees; channels are counted from 1.
TEST_F(SimRecordings, RecordingsAreCutIntoHourFilesPerTree)
{
    // Worked cuts: 08:00–09:15 gives a 09:00–09:15 piece in hour 09. 23:30–00:30 gives
    // 23:30–23:59:59 on 03-01 and 00:00–00:30 on 03-02. The alarm recording appears only in the
    // alarm tree. Channel 2 lists only hour 12, not its 05:00 edge span.
    const struct {
        const char *path;
        std::vector<std::string> names;
    } cases[] = {
        {"/record_nvr/channel1/2015-03-01/09", {"2015-03-01 09-00-00~09-15-00.avi"}},
        {"/record_nvr/channel1/2015-03-01/23", {"2015-03-01 23-30-00~23-59-59.avi"}},
        {"/record_nvr/channel1/2015-03-02", {"00"}},
        {"/record_nvr/channel1/2015-03-02/00", {"2015-03-02 00-00-00~00-30-00.avi"}},
        {"/record_nvr_alarm/channel1/2015-03-01", {"09"}},
        {"/record_nvr_alarm/channel1/2015-03-01/09", {"2015-03-01 09-15-00~09-20-00.avi"}},
        {"/record_nvr/channel2/2015-03-01", {"12"}},
        {"/record_nvr/channel2/2015-03-01/12", {"2015-03-01 12-00-00~12-10-00.avi"}},
    };
    for (const auto &c : cases) {
        const std::string listing = get(*sim, std::string("/cgi-bin/rec_file.cgi?func=0&path=") + c.path);
        // `at` rather than `[]`, so a reply shorter than two lines throws and fails the test
        // instead of reading past the end.
        EXPECT_EQ(lines(listing).at(1), "0") << c.path;
        EXPECT_EQ(names(listing), c.names) << c.path;
    }
}

TEST_F(SimRecordings, UnknownPathsAndFunctionsHaveStatusMinusOne)
{
    // Malformed paths are refused too: 2015 has no 29 February, and channel numbers cannot be 0 or
    // carry a leading zero. Hours must be two digits from 00 to 23, with nothing after them and no
    // trailing slash. Paths must start with "/", only func=0 lists, and both parameters are
    // required.
    const char *queries[] = {
        "func=0&path=/record_nvr/channel1/2015-03-03",        // a day without recordings
        "func=0&path=/record_nvr/channel1/2015-03-01/10",     // an hour without files
        "func=0&path=/record_nvr_alarm/channel2/2015-03-01",  // no alarm recordings there
        "func=0&path=/record_nvr/channel5/2015-03-01",        // beyond the server's channels
        "func=0&path=/record_nvr/channel0/2015-03-01",
        "func=0&path=/record_nvr/channel01/2015-03-01",
        "func=0&path=/record_edge/channel1/2015-03-01",
        "func=0&path=/record_nvr/channel1/2015-02-29",
        "func=0&path=/record_nvr/channel1/2015-03-01/",
        "func=0&path=/record_nvr/channel1/2015-03-01/24",
        "func=0&path=/record_nvr/channel1/2015-03-01/08/x",
        "func=0&path=/record_nvr/channel1/2015-03-01/8",
        "func=0&path=record_nvr/channel1/2015-03-01",
        "func=1&path=/record_nvr/channel1/2015-03-01",
        "path=/record_nvr/channel1/2015-03-01",
        "func=0",
    };
    for (const char *query : queries) {
        const auto all = lines(get(*sim, std::string("/cgi-bin/rec_file.cgi?") + query));
        // A fatal check ends the test, so the index on the next line never reads past a shorter
        // reply.
        ASSERT_EQ(all.size(), 2u) << query;
        EXPECT_EQ(all[1], "-1") << query;
    }
    // A path is echoed on one line whatever it holds.
    EXPECT_EQ(get(*sim, "/cgi-bin/rec_file.cgi?func=0&path=/x%0D%0AD%20y"), "/x??D y\n-1\n");
}

TEST_F(SimRecordings, ListingNeedsHttpAuthentication)
{
    // A null user makes `fetch` send no credentials at all.
    const auto result = fetch(*sim, "/cgi-bin/rec_file.cgi?func=0&path=/record_nvr/channel1/2015-03-01",
                              nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
}

// Logs in without HTTP authentication and takes the text between the CDATA opening and "]]>". If
// the opening is missing, the second search also starts at npos and finds nothing, so either
// missing marker yields an empty string.
std::string sessionId(const NvrSim &sim)
{
    // pwd: Base64 of "admin-pass", form-URL-encoded.
    const std::string reply = get(sim, "/cgi-bin/authLogin.cgi?user=admin&pwd=YWRtaW4tcGFzcw%3D%3D", nullptr);
    const std::string open = "<authSid><![CDATA[";
    const auto from = reply.find(open);
    const auto to = reply.find("]]>", from);
    if (from == std::string::npos || to == std::string::npos)
        return {};
    return reply.substr(from + open.size(), to - from - open.size());
}

// The start and end are Unix seconds. Each item ends in a newline, which matches the simulator's
// reply byte for byte.
std::string edgeItem(const char *status, long long start, long long end)
{
    return "<item><status>" + std::string(status) + "</status><start>" + std::to_string(start)
           + "</start><end>" + std::to_string(end) + "</end></item>\n";
}

TEST_F(SimRecordings, EdgeSpansOfADayNeedTheSessionId)
{
    const std::string query = "&act=get_all_status&year=2015&month=3&day=1&nch=1";
    // An empty id and a well-formed but unissued one must both be refused.
    for (const std::string sid : {"", "0123456789abcdef0123456789abcdef"}) {
        const auto refused = fetch(*sim, "/cgi-bin/watchpost/apis/recover.cgi?sid=" + sid + query);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403) << sid;
        EXPECT_EQ(refused->body.find("<item>"), std::string::npos) << sid;
    }

    const std::string sid = sessionId(*sim);
    ASSERT_FALSE(sid.empty());
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recover>";
    const struct {
        std::string query;
        std::string reply;
    } cases[] = {
        {query,
         head + "<return>0</return>\n" + edgeItem("recovering", march1 + 10 * 3600, march1 + 11 * 3600)
             + edgeItem("finished", march1 + 14 * 3600, march1 + 15 * 3600) + "</recover>\n"},
        {"&act=get_all_status&year=2015&month=3&day=1&nch=2",
         head + "<return>0</return>\n" + edgeItem("finished", march1 + 5 * 3600, march1 + 5 * 3600 + 1800)
             + "</recover>\n"},
        {"&act=get_all_status&year=2015&month=3&day=2&nch=1",
         head + "<return>0</return>\n"
             + edgeItem("finished", march1 + 86400 + 3600, march1 + 86400 + 7200) + "</recover>\n"},
        {"&act=get_all_status&year=2015&month=3&day=3&nch=1", head + "<return>0</return>\n</recover>\n"},
        {"&act=get_all_status&year=2015&month=3&day=1&nch=0", head + "<return>-1</return>\n</recover>\n"},
        {"&act=get_all_status&year=2015&month=3&day=1&nch=5", head + "<return>-1</return>\n</recover>\n"},
        {"&act=get_all_status&year=2015&month=2&day=29&nch=1", head + "<return>-1</return>\n</recover>\n"},
        {"&act=list&year=2015&month=3&day=1&nch=1", head + "<return>-1</return>\n</recover>\n"},
    };
    for (const auto &c : cases) {
        // The session id is its only credential: no HTTP authentication.
        EXPECT_EQ(get(*sim, "/cgi-bin/watchpost/apis/recover.cgi?sid=" + sid + c.query, nullptr), c.reply)
            << c.query;
    }
}

// The recorder's one clock in a zone other than UTC (one a whole number of
// hours off it, one half an hour more): the day's hour directories and file
// names, its edge spans and its playback positions and picture times all
// tell the same wall time, that of the scenario's times of day.
class SimLocalClock : public ::testing::TestWithParam<const char *> {};

TEST_P(SimLocalClock, ADayListedAndPlayedAgree)
{
    // A zone name Qt does not know would make the times below meaningless, hence the assertion.
    const QTimeZone zone(GetParam());
    ASSERT_TRUE(zone.isValid());
    auto json = nlohmann::json::parse(NvrSim::defaultScenario());
    // Without sound the first frame of a reply is a picture; small, so it is cheap to make.
    json["channels"][0]["camera"]["audio"] = nullptr;
    json["channels"][0]["camera"]["streams"] = {{{"id", 1}, {"codec", "k264"}, {"width", 320}, {"height", 176}, {"fps", 5}}};
    // "days_ago" with a bare time of day places each recording on the day before the simulator's
    // current local day.
    const auto yesterday = [](const char *type, const char *start, const char *end) {
        return nlohmann::json{{"channel", 1}, {"type", type}, {"days_ago", 1}, {"start", start}, {"end", end}};
    };
    // The early edge span is not fetched yet, so the day plays from the first file on.
    auto fetching = yesterday("edge", "02:00:00", "02:30:00");
    fetching["status"] = "recovering";
    json["recordings"] = {yesterday("normal", "05:00:00", "07:30:00"), fetching,
                          yesterday("edge", "22:00:00", "22:30:00")};
    // The simulator's clock runs in the same zone, so its "yesterday" matches `day` below.
    const NvrSim sim(json.dump(), {"--tz", GetParam()});

    // The test's yesterday is taken in the zone, not in UTC. In New York or Kolkata the two dates
    // can differ.
    const QDate day = QDateTime::currentDateTimeUtc().toTimeZone(zone).date().addDays(-1);
    // Turns a wall time on `day` into epoch seconds, applying whatever offset the zone has that
    // day.
    const auto wall = [&](int hour, int minute) { return QDateTime(day, QTime(hour, minute), zone).toSecsSinceEpoch(); };
    const std::string date = day.toString(Qt::ISODate).toStdString();
    const std::string path = "/cgi-bin/rec_file.cgi?func=0&path=/record_nvr/channel1/" + date;
    // 05:00–07:30 touches hours 05, 06 and 07. The edge spans at 02:00 and 22:00 add no
    // directories.
    EXPECT_EQ(names(get(sim, path)), (std::vector<std::string>{"05", "06", "07"}));
    EXPECT_EQ(names(get(sim, path + "/06")), std::vector<std::string>{date + " 06-00-00~07-00-00.avi"});

    const std::string edges = get(sim, "/cgi-bin/watchpost/apis/recover.cgi?sid=" + sessionId(sim)
                                           + "&act=get_all_status&year=" + std::to_string(day.year())
                                           + "&month=" + std::to_string(day.month()) + "&day="
                                           + std::to_string(day.day()) + "&nch=1",
                                       nullptr);
    // The edge spans come back as epoch seconds of the zone's wall times, ordered by start.
    EXPECT_EQ(edges, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recover><return>0</return>\n"
                         + edgeItem("recovering", wall(2, 0), wall(2, 30)) + edgeItem("finished", wall(22, 0), wall(22, 30))
                         + "</recover>\n");

    // A session over the day as the client asks for it, on the same wall clock.
    const auto compact = [](const QDate &of) { return of.toString(QStringLiteral("yyyyMMdd")).toStdString(); };
    const auto kplay = [&](const std::string &query) { return get(sim, "/cgi-bin/kplay.cgi?" + query); };
    // The request covers local midnight to the next midnight. Here the channel counts from 0.
    const std::string open = kplay("cmd=open&data_type=1&query_type=2&ch=0&start_time=" + compact(day)
                                   + "000000&end_time=" + compact(day.addDays(1)) + "000000");
    // `rfind` at position 0 works as a starts-with check.
    ASSERT_EQ(open.rfind("open\n0\n", 0), 0u) << open;
    // Skips the 7 characters of "open\n0\n" and drops the final newline, which is why the length
    // is size - 8.
    const std::string id = open.substr(7, open.size() - 8);
    const auto position = [&] {
        // Returns the logged position of the session with this id. It returns an empty string if
        // the log does not list that session.
        const nlohmann::json log = sim.controlGet("/sim/playback/log");
        for (const auto &session : log["sessions"])
            if (session["session"] == id)
                return session["position"].get<std::string>();
        return std::string();
    };
    // The position is 05:00:00, not midnight and not the 02:00 span that is still recovering.
    EXPECT_EQ(position(), compact(day) + "050000") << "the first recorded second, as the first file is named";
    EXPECT_EQ(kplay("cmd=next&session=" + id), "next\n0\n");
    EXPECT_EQ(position(), compact(day) + "060000") << "the start of the next file, as the hour directory says";

    kplay("cmd=close&session=" + id);

    // The pictures from the file's named start (06-00-00) carry that time.
    const std::string shortRange = kplay("cmd=open&data_type=1&query_type=2&ch=0&start_time=" + compact(day)
                                         + "060000&end_time=" + compact(day) + "060002");
    ASSERT_EQ(shortRange.rfind("open\n0\n", 0), 0u) << shortRange;
    const std::string second = shortRange.substr(7, shortRange.size() - 8);
    const std::string media = kplay("cmd=get_notime&session=" + second);
    // Requires more than 56 bytes after the two status lines before any field is read.
    ASSERT_GT(media.size(), std::string("get_notime\n0\n").size() + 56) << media.substr(0, 40);
    std::int64_t firstMs = 0;
    // Reads the 8 bytes at offset 16 past the status lines as a little-endian integer. The last
    // byte is shifted in first and ends up highest. The cast to unsigned char keeps bytes of 0x80
    // and above from sign-extending.
    for (int i = 7; i >= 0; --i)
        firstMs = firstMs << 8 | static_cast<unsigned char>(media[std::string("get_notime\n0\n").size() + 16 + i]);
    // The first picture's time is in milliseconds and equals 06:00 wall time in the zone.
    EXPECT_EQ(firstMs, wall(6, 0) * 1000);
    kplay("cmd=close&session=" + second);
}

INSTANTIATE_TEST_SUITE_P(Zones, SimLocalClock, ::testing::Values("America/New_York", "Asia/Kolkata"),
                         [](const ::testing::TestParamInfo<const char *> &param) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so the zone names cannot be used as they are. Only the first
                             // two characters are tested, so any other zone would also be named
                             // Kolkata.
                             return std::string(param.param[0] == 'A' && param.param[1] == 'm' ? "NewYork" : "Kolkata");
                         });

TEST_F(SimRecordings, PresetListEncodesNamesUnnamedAndUnsetSlots)
{
    // Count, then per preset "--" (not set) or its UTF-8 byte length in two
    // digits and the bytes in hex ("00": no name).
    EXPECT_EQ(get(*sim, "/cgi-bin/ptz.cgi?ch=0&command=15"),
              "004" "04" "47617465" "--" "00" "06" "e585a5e58fa3" "\n");
}

TEST_F(SimRecordings, EveryPtzCommandIsLoggedPerChannelInArrivalOrder)
{
    // The control endpoints share the simulator's HTTP port.
    httplib::Client control("127.0.0.1", sim->httpPort());
    // The suite's simulator is shared, so entries left by other tests must go first.
    ASSERT_TRUE(control.Post("/sim/ptz/log/clear"));
    const struct {
        const char *target;
        const char *user;
    } sent[] = {
        {"/cgi-bin/ptz.cgi?ch=0&command=0&arg=23", "admin"},
        {"/cgi-bin/ptz.cgi?ch=2&command=12&arg=3", "admin"},
        {"/cgi-bin/ptz.cgi?ch=0&command=14&arg=320%20240", "admin"},
        {"/cgi-bin/ptz.cgi?ch=0&command=1", "viewer"},
        {"/cgi-bin/ptz.cgi?ch=0&command=24", "admin"},
    };
    for (const auto &s : sent)
        get(*sim, s.target, s.user, s.user == std::string("admin") ? "admin-pass" : "viewer-pass");

    // A request without an arg gets no "arg" key at all.
    const auto entry = [](const char *command, const char *arg, const char *query, const char *reply) {
        nlohmann::json out = {{"command", command}, {"query", query}, {"reply", reply}};
        if (arg)
            out["arg"] = arg;
        return out;
    };
    nlohmann::json expected;
    // The log is keyed by channel as a string. The arg is decoded to "320 240" while the query
    // stays as sent. Refused commands are logged too, with reply "ERROR".
    expected["0"] = nlohmann::json::array({entry("0", "23", "ch=0&command=0&arg=23", "OK"),
                                           entry("14", "320 240", "ch=0&command=14&arg=320%20240", "OK"),
                                           entry("1", nullptr, "ch=0&command=1", "ERROR"),   // no PTZ right
                                           entry("24", nullptr, "ch=0&command=24", "OK")});
    // No PTZ camera there.
    expected["2"] = nlohmann::json::array({entry("12", "3", "ch=2&command=12&arg=3", "ERROR")});
    EXPECT_EQ(sim->controlGet("/sim/ptz/log"), expected);

    ASSERT_TRUE(control.Post("/sim/ptz/log/clear"));
    // A cleared log is an empty object, not null.
    EXPECT_EQ(sim->controlGet("/sim/ptz/log"), nlohmann::json::object());
}

// The manual-recording digit of k_status.cgi adds 2 for the offer and 1 for
// recording by hand; kstatusex.cgi's manual_rec_enabled is the offer alone,
// so a channel that offers it keeps the offer whether it records or not.
TEST(SimManualRecording, StartAndStopTurnTheDigitTheStatusQueriesReport)
{
    // This test builds its own simulator because it changes channel state.
    auto scenario = nlohmann::json::parse(NvrSim::defaultScenario());
    scenario["channels"][0]["status"]["manual_recording_enabled"] = true;
    NvrSim sim(scenario.dump());
    // k_status.cgi: the second line is a three-digit count, then a digit per
    // channel for recording, then one for manual recording.
    const auto manualDigits = [&] { return lines(get(sim, "/cgi-bin/k_status.cgi")).at(1).substr(7, 4); };
    const auto offers = [&] {
        const std::string extended = get(sim, "/cgi-bin/kstatusex.cgi?group=Channel");
        std::string flags;
        for (int channel = 0; channel < 4; ++channel) {
            const std::string tag = "<ch" + std::to_string(channel) + ">";
            // If the channel tag is missing, the outer search is npos and so is this one, which
            // gives '?'. Offset 20 is the length of the opening tag, so the character read is the
            // flag itself.
            const auto at = extended.find("<manual_rec_enabled>", extended.find(tag));
            flags += at == std::string::npos ? '?' : extended.at(at + 20);
        }
        return flags;
    };
    // Entrance offers it, Yard records by hand without the offer.
    EXPECT_EQ(manualDigits(), "2100");
    EXPECT_EQ(offers(), "1000");

    const struct {
        const char *query;
        const char *reply;
        const char *digits;
    } steps[] = {
        {"ch=0&act=1", "OK\n", "3100"},
        {"ch=0&act=1", "OK\n", "3100"},
        {"ch=0&act=0", "OK\n", "2100"},
        {"ch=1&act=0", "OK\n", "2000"},
        {"ch=2&act=1", "OK\n", "2010"},
        {"ch=3&act=1", "ERROR\n", "2010"}, // an empty slot
    };
    for (const auto &step : steps) {
        // Names the failing step in every assertion below.
        SCOPED_TRACE(step.query);
        EXPECT_EQ(get(sim, std::string("/cgi-bin/mrec.cgi?") + step.query), step.reply);
        EXPECT_EQ(manualDigits(), step.digits);
        EXPECT_EQ(offers(), "1000");
    }

    // A recorder that answers but does not act: nothing changes, nothing is logged.
    sim.addFault({{"path", "/cgi-bin/mrec.cgi"}, {"ignore", true}, {"body", "text"}, {"text", "OK\n"}, {"times", 1}});
    EXPECT_EQ(get(sim, "/cgi-bin/mrec.cgi?ch=0&act=1"), "OK\n");
    EXPECT_EQ(manualDigits(), "2010");

    const auto entry = [](const char *act, const char *query, const char *reply) {
        return nlohmann::json{{"act", act}, {"query", query}, {"reply", reply}};
    };
    nlohmann::json expected;
    // Duplicates and the refused empty slot are logged, but the faulted request is not.
    expected["0"] = nlohmann::json::array(
        {entry("1", "ch=0&act=1", "OK"), entry("1", "ch=0&act=1", "OK"), entry("0", "ch=0&act=0", "OK")});
    expected["1"] = nlohmann::json::array({entry("0", "ch=1&act=0", "OK")});
    expected["2"] = nlohmann::json::array({entry("1", "ch=2&act=1", "OK")});
    expected["3"] = nlohmann::json::array({entry("1", "ch=3&act=1", "ERROR")});
    EXPECT_EQ(sim.controlGet("/sim/mrec/log"), expected);
    sim.control("/sim/mrec/log/clear");
    EXPECT_EQ(sim.controlGet("/sim/mrec/log"), nlohmann::json::object());
}

} // namespace
} // namespace wp::test
