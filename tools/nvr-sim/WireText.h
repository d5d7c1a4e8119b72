#pragma once

#include "Scenario.h"

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>

// Small pieces of the server's reply texts shared by the endpoint groups.
namespace wire {

std::string xmlEscape(const std::string &text);
// "<name>text</name>" with the text escaped.
std::string element(const std::string &name, const std::string &text);
std::string element(const std::string &name, long long value);

// A decimal query parameter, sign allowed; nullopt when absent or malformed.
std::optional<long long> integerParam(const httplib::Request &request, const char *name);

// The user a status query names in "user=": that user when the scenario
// knows it, nobody (no rights) when it does not, the authenticated user when
// the query names none.
const User *namedUser(const httplib::Request &request, const Scenario &scenario,
                      const User *authenticated);

// One "1"/"0" per channel.
std::string rightsDigits(const ChannelRights *rights, std::size_t channelCount);

// "yyyy-MM-dd HH:mm:ss" in UTC.
std::string utcText(std::chrono::system_clock::time_point time);

} // namespace wire
