/*
 * Turns one test-supplied JSON object into a KPlayReplyFault. The form comes from the first key
 * present in this order: "code", "delay_ms", "hold", "session_id", then "reply"; any later keys
 * are ignored. Every JSON type or access error is rethrown as std::invalid_argument, so callers
 * handle a single exception type.
 */
#include "playback/KPlayReplyFault.h"

#include <stdexcept>

KPlayReplyFault KPlayReplyFault::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("a kplay fault is an object");
    KPlayReplyFault fault;
    try {
        fault.command = json.value("cmd", std::string());
        // The default is 1 use; it is checked only after the form has been read.
        fault.times = json.value("times", 1);
        // A "code" key keeps the default Code form; for example, {"code": 5, "hold": true} gives a
        // Code fault and the "hold" is ignored.
        if (json.contains("code")) {
            fault.code = json.at("code").get<int>();
        } else if (json.contains("delay_ms")) {
            fault.form = Form::Delayed;
            fault.delayMs = json.at("delay_ms").get<int>();
            if (fault.delayMs <= 0)
                throw std::invalid_argument("delay_ms must be positive");
        } else if (json.contains("hold")) {
            if (!json.at("hold").get<bool>())
                throw std::invalid_argument("hold must be true");
            fault.form = Form::Held;
        } else if (json.contains("session_id")) {
            fault.form = Form::SessionId;
            fault.text = json.at("session_id").get<std::string>();
            // Refuses an empty id or one containing a CR or LF, so the id stays a single line.
            if (fault.text.empty() || fault.text.find_first_of("\r\n") != std::string::npos)
                throw std::invalid_argument("session_id must be one non-empty line");
            // A session-id fault with no "cmd" applies to "open"; any other command is refused.
            if (fault.command.empty())
                fault.command = "open";
            if (fault.command != "open")
                throw std::invalid_argument("session_id applies to open only");
        } else {
            // A missing "reply" reads as an empty string and ends in the error below.
            const std::string reply = json.value("reply", std::string());
            if (reply == "one_line")
                fault.form = Form::OneLine;
            else if (reply == "empty")
                fault.form = Form::Empty;
            else if (reply == "crlf")
                fault.form = Form::CrLf;
            else
                throw std::invalid_argument("a kplay fault needs \"code\", \"session_id\", \"delay_ms\", \"hold\" or \"reply\" "
                                            "(\"one_line\", \"empty\", \"crlf\")");
        }
    } catch (const nlohmann::json::exception &e) {
        // For example, {"code": "x"} makes `get<int>` throw a type error, which comes out here
        // with that error's text.
        throw std::invalid_argument(e.what());
    }
    // Refuses 0 and anything below -1, such as -2.
    if (fault.times == 0 || fault.times < -1)
        throw std::invalid_argument("times must be positive or -1");
    return fault;
}
