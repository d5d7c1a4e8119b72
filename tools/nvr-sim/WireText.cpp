/*
 * Builds the XML fragments of the reply texts and reads query values: element text is escaped,
 * integers are read with std::from_chars, and times are formatted in UTC.
 */
#include "WireText.h"

#include <charconv>
#include <ctime>

namespace wire {

std::string xmlEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    // Each of the five XML special characters becomes its entity, so '<a&b>' turns into
    // '&lt;a&amp;b&gt;'.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string element(const std::string &name, const std::string &text)
{
    return "<" + name + ">" + xmlEscape(text) + "</" + name + ">";
}

std::string element(const std::string &name, long long value)
{
    return element(name, std::to_string(value));
}

std::optional<long long> integerParam(const httplib::Request &request, const char *name)
{
    if (!request.has_param(name))
        return std::nullopt;
    const std::string text = request.get_param_value(name);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: '-7' gives -7, while '+7', '12x' and an empty value give
    // nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

const User *namedUser(const httplib::Request &request, const Scenario &scenario,
                      const User *authenticated)
{
    if (!request.has_param("user"))
        return authenticated;
    return scenario.findUser(request.get_param_value("user"));
}

std::string rightsDigits(const ChannelRights *rights, std::size_t channelCount)
{
    std::string digits;
    for (std::size_t i = 0; i < channelCount; ++i)
        digits += rights && rights->allows(static_cast<int>(i)) ? '1' : '0';
    return digits;
}

std::string utcText(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // gmtime_r writes into the local parts, so concurrent handlers share no static buffer; the
    // 19-character result fits the 32-byte text.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

} // namespace wire
