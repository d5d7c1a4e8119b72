/*
 * Files each request under the raw value of its "ch" parameter. The entry holds every other
 * decoded parameter, the raw query and the first line of the reply. Entries are appended under the
 * mutex, so each channel keeps its commands in arrival order. A request without "ch" is filed
 * under the empty key.
 */
#include "CommandLog.h"

void CommandLog::append(const httplib::Request &request, const std::string &reply)
{
    auto entry = nlohmann::json::object();
    for (const auto &[name, value] : request.params) {
        if (name != "ch")
            entry[name] = value;
    }
    const auto mark = request.target.find('?');
    entry["query"] = mark == std::string::npos ? "" : request.target.substr(mark + 1);
    // A reply with no newline is kept whole.
    entry["reply"] = reply.substr(0, reply.find('\n'));
    std::lock_guard lock(mMutex);
    // The first entry for a channel creates a null value, which is turned into an array before
    // pushing.
    auto &channel = mChannels[request.get_param_value("ch")];
    if (channel.is_null())
        channel = nlohmann::json::array();
    channel.push_back(std::move(entry));
}

void CommandLog::clear()
{
    std::lock_guard lock(mMutex);
    mChannels.clear();
}

nlohmann::json CommandLog::toJson() const
{
    std::lock_guard lock(mMutex);
    auto out = nlohmann::json::object();
    for (const auto &[channel, entries] : mChannels)
        out[channel] = entries;
    return out;
}
