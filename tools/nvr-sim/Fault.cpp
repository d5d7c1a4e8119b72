/*
 * Builds a Fault in two steps. First it reads the fields, where only "path" is required, and turns
 * nlohmann's errors into std::invalid_argument. Then it checks the ranges and the combinations of
 * fields.
 */
#include "Fault.h"

#include <stdexcept>

Fault Fault::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("a fault must be an object");
    Fault fault;
    try {
        fault.path = json.at("path").get<std::string>();
        // value() throws when a key is present with the wrong type, such as "status": "500". The
        // catch below reports that as a malformed fault.
        fault.status = json.value("status", 0);
        fault.delayMs = json.value("delay_ms", 0);
        fault.stall = json.value("stall", false);
        fault.hold = json.value("hold", false);
        fault.ignore = json.value("ignore", false);
        fault.dropAfterBytes = json.value("drop_after_bytes", -1LL);
        fault.closeDelimited = json.value("close_delimited", false);
        fault.pauseAfterBytes = json.value("pause_after_bytes", 0LL);
        fault.pauseMs = json.value("pause_ms", 0);
        fault.times = json.value("times", -1);
        fault.text = json.value("text", std::string());
        const std::string body = json.value("body", std::string("normal"));
        if (body == "normal")
            fault.body = Body::Normal;
        else if (body == "empty")
            fault.body = Body::Empty;
        else if (body == "garbage")
            fault.body = Body::Garbage;
        else if (body == "text")
            fault.body = Body::Text;
        else
            throw std::invalid_argument("unknown fault body \"" + body + "\"");
    } catch (const nlohmann::json::exception &e) {
        // The unknown-body error thrown inside the try is not a json exception, so it passes
        // through unchanged.
        throw std::invalid_argument(std::string("malformed fault: ") + e.what());
    }
    if (fault.path.empty() || fault.path.front() != '/')
        throw std::invalid_argument("a fault's path must start with /");
    // 0 keeps the endpoint's status; any other value must lie within 100-599.
    if (fault.status != 0 && (fault.status < 100 || fault.status > 599))
        throw std::invalid_argument("a fault's status must be an HTTP status");
    // times must be -1 (every request) or at least 1.
    if (fault.delayMs < 0 || fault.times == 0 || fault.times < -1)
        throw std::invalid_argument("a fault's delay_ms or times is out of range");
    if (fault.stall && fault.hold)
        throw std::invalid_argument("a fault cannot both stall and hold");
    if (fault.pauseMs < 0 || fault.pauseAfterBytes < 0)
        throw std::invalid_argument("a fault's pause_ms or pause_after_bytes is out of range");
    return fault;
}
