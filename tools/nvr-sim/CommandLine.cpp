/*
 * Parses nvr-sim's options. Each option takes exactly one value in the next argument, and a
 * repeated option overrides the earlier one. parse throws std::invalid_argument on an unknown
 * option, a missing value, a bad port, a missing --scenario, or --cert given without --key (or the
 * other way round). usage is the text to print alongside that error.
 */
#include "CommandLine.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace {

// The whole text must be a decimal number. "8080" passes, while "80x" fails because from_chars
// stops before the end. The range is 0 to 65535, and -1 is also allowed when allowDisabled is set:
// "-1" is accepted for --https-port but not for --port.
int portValue(std::string_view text, bool allowDisabled)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 65535
        || value < (allowDisabled ? -1 : 0))
        throw std::invalid_argument("bad port \"" + std::string(text) + "\"");
    return value;
}

} // namespace

CommandLine CommandLine::parse(int argc, char **argv)
{
    CommandLine out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // The value's presence is checked before reading it, so a trailing option without a value
        // throws instead of reading past argv.
        if (i + 1 >= argc)
            throw std::invalid_argument("missing value for " + std::string(option));
        const std::string value = argv[++i];
        if (option == "--scenario")
            out.scenarioPath = value;
        else if (option == "--bind")
            out.bindAddress = value;
        else if (option == "--port")
            out.httpPort = portValue(value, false);
        else if (option == "--https-port")
            out.httpsPort = portValue(value, true);
        else if (option == "--cert")
            out.certificatePath = value;
        else if (option == "--key")
            out.keyPath = value;
        else if (option == "--tz")
            out.timeZone = value;
        else if (option == "--clip-cache")
            out.clipCache = value;
        else
            throw std::invalid_argument("unknown option " + std::string(option));
    }
    if (out.scenarioPath.empty())
        throw std::invalid_argument("--scenario is required");
    // The certificate and key must be given together or not at all.
    if (out.certificatePath.empty() != out.keyPath.empty())
        throw std::invalid_argument("--cert and --key go together");
    return out;
}

const char *CommandLine::usage()
{
    return "usage: nvr-sim --scenario FILE [--bind 127.0.0.1] [--port N] [--https-port N|-1]"
           " [--cert PEM --key PEM] [--tz ZONE] [--clip-cache DIR]\n"
           "--tz: the zone of the recorder's clock (default: TZ), e.g. America/New_York\n"
           "--clip-cache: a folder where the encoded camera clips are kept for the next start\n"
           "control endpoints (no authentication): GET /sim/log, POST /sim/log/clear,"
           " POST|DELETE /sim/faults, POST /sim/faults/release, GET /sim/faults/held,"
           " POST /sim/channels/<i>, POST /sim/events,"
           " POST /sim/notify, POST /sim/notify/close, GET /sim/notify;"
           " the scenario format and the endpoints are described in the README beside the sources";
}
