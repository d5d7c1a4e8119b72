#pragma once

#include <nlohmann/json.hpp>

#include <string>

// A misbehaving answer to the kplay.cgi commands, injected by tests.
struct KPlayReplyFault {
    enum class Form {
        Code,       // "<cmd>\n<code>\n" (an open with a code >= 0 gets no id line)
        OneLine,    // "<cmd>", no line end
        Empty,      // no body
        CrLf,       // the normal reply with "\r\n" line ends; the command takes effect
        SessionId,  // an open that succeeds under the id `text`
        Delayed,    // the normal reply after `delayMs`; the command takes effect then
        Held,       // the normal reply once a test releases it; the command takes effect then
    };

    std::string command;   // the command it applies to ("open", "play" ...); empty: any
    Form form = Form::Code;
    int code = 0;
    std::string text;
    int times = 1;         // commands it still applies to; -1: all
    int delayMs = 0;       // Delayed only

    // {"cmd", "code"} or {"cmd", "reply": "one_line" | "empty" | "crlf"} or
    // {"cmd": "open", "session_id"} or {"cmd", "delay_ms"} or {"cmd", "hold": true},
    // each with an optional "times".
    // Throws std::invalid_argument.
    static KPlayReplyFault fromJson(const nlohmann::json &json);
    // Every form but CrLf, SessionId, Delayed and Held leaves the session untouched.
    bool takesEffect() const
    {
        return form == Form::CrLf || form == Form::SessionId || form == Form::Delayed || form == Form::Held;
    }
};
