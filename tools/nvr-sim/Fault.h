#pragma once

#include <nlohmann/json.hpp>

#include <string>

// One injected misbehaviour for the requests to one exact path.
struct Fault {
    enum class Body { Normal, Empty, Garbage, Text };

    std::string path;
    int status = 0;              // 0: keep the endpoint's status
    int delayMs = 0;
    bool stall = false;          // accept, send nothing, hold the connection
    bool hold = false;           // send nothing until a test releases the request, then the reply
    bool ignore = false;         // the endpoint does not act: the reply is the fault's alone
    long long dropAfterBytes = -1;
    bool closeDelimited = false; // the body without its length: the end of the connection ends it
    long long pauseAfterBytes = 0; // with pauseMs: body bytes sent before the pause
    int pauseMs = 0;               // a silence in the middle of the body, then the rest
    Body body = Body::Normal;
    std::string text;            // the body that replaces the reply's with Body::Text
    int times = -1;              // requests it still applies to; -1: all

    // Throws std::invalid_argument on a malformed fault.
    static Fault fromJson(const nlohmann::json &json);
};
