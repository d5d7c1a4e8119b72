// The recorder's recording files ("rec_file.cgi": fixed-column directory
// listings of the normal and alarm trees) and the spans the recorder fetched
// from the cameras' own storage ("watchpost/apis/recover.cgi").
#include "endpoints/Endpoints.h"

#include "LocalClock.h"
#include "Router.h"
#include "WireText.h"
#include "recordings/RecordingPath.h"
#include "recordings/RecordingTree.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

namespace {

constexpr long long listFunction = 0;
constexpr long long directorySize = 4096;

// Every entry line has its name from column 37 on:
// type, space, "yyyy-MM-dd HH:mm:ss" modified, space, size in 14 columns, space.
std::string entryLine(char type, long long modified, long long size, const std::string &name)
{
    const std::tm parts = LocalClock::fields(modified);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    char line[96];
    std::snprintf(line, sizeof line, "%c %s %14lld ", type, stamp, size);
    return line + name + "\n";
}

// The listed path heads the reply; control characters would start lines of
// their own, so they never get through.
std::string headLine(std::string path)
{
    for (char &c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return path + "\n";
}

// First line the path, second the status (0, or -1 for a path or function
// the recorder does not know), then one line per entry.
Reply recordingFiles(const RequestContext &context)
{
    const std::string pathText = context.request.get_param_value("path");
    const auto function = wire::integerParam(context.request, "func");
    const auto path = RecordingPath::parse(pathText);
    const std::string head = headLine(pathText);
    const auto unknown = [&] { return Reply::text(200, head + "-1\n"); };
    if (!function || *function != listFunction || !path
        || static_cast<std::size_t>(path->channel) > context.state.channels.size())
        return unknown();

    const RecordingTree tree(context.state.scenario, path->type);
    std::string entries;
    if (path->hour) {
        for (const auto &file : tree.files(path->channel, path->dayStart, path->dayEnd, *path->hour))
            entries += entryLine('F', file.end, file.size(), file.name());
    } else {
        for (const auto &hour : tree.hours(path->channel, path->dayStart, path->dayEnd)) {
            char name[4];
            std::snprintf(name, sizeof name, "%02d", hour.hour);
            entries += entryLine('D', hour.lastModified, directorySize, name);
        }
    }
    // A directory exists only while it holds recordings.
    if (entries.empty())
        return unknown();
    return Reply::text(200, head + "0\n" + entries);
}

// The first second of the local day the query names in "year", "month" and
// "day", and of the next one; nothing for a date that does not exist.
std::optional<std::pair<long long, long long>> queriedDay(const httplib::Request &request)
{
    using namespace std::chrono;
    const auto year = wire::integerParam(request, "year").value_or(0);
    const auto month = wire::integerParam(request, "month").value_or(0);
    const auto day = wire::integerParam(request, "day").value_or(0);
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const int y = static_cast<int>(year);
    const int m = static_cast<int>(month);
    const int d = static_cast<int>(day);
    if (!year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                        std::chrono::day{static_cast<unsigned>(d)}}
             .ok())
        return std::nullopt;
    return std::pair{LocalClock::startOfDay(y, m, d), LocalClock::startOfDay(y, m, d + 1)};
}

std::string edgeReply(int returnCode, const std::string &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recover>" + wire::element("return", returnCode)
           + "\n" + items + "</recover>\n";
}

// The camera-edge spans of one channel ("nch", counted from 1) that touch
// one of the simulator's local days, with their fetch status; their times
// are instants, which the client shows on its own clock. The session id of
// the login is this API's only credential.
Reply edgeRecordings(const RequestContext &context)
{
    const auto &request = context.request;
    if (!context.state.sessions.userOf(request.get_param_value("sid")))
        return Reply::text(403, edgeReply(-1, ""), "text/xml");

    const long long channel = wire::integerParam(request, "nch").value_or(0);
    const auto day = queriedDay(request);
    if (request.get_param_value("act") != "get_all_status" || !day || channel < 1
        || static_cast<std::size_t>(channel) > context.state.channels.size())
        return Reply::text(200, edgeReply(-1, ""), "text/xml");

    std::string items;
    for (const auto &span : context.state.scenario.recordingsOf(static_cast<int>(channel),
                                                                {RecordingType::Edge}, day->first,
                                                                day->second)) {
        items += "<item>" + wire::element("status", span.status) + wire::element("start", span.start)
                 + wire::element("end", span.end) + "</item>\n";
    }
    return Reply::text(200, edgeReply(0, items), "text/xml");
}

} // namespace

void registerRecordingEndpoints(Router &router)
{
    using Access = Router::Access;
    router.add("GET", "/cgi-bin/rec_file.cgi", Access::Authenticated, recordingFiles);
    router.add("GET", "/cgi-bin/watchpost/apis/recover.cgi", Access::Open, edgeRecordings);
}
