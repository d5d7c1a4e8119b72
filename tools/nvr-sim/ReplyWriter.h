#pragma once

#include "Reply.h"
#include "StopSignal.h"

#include <httplib.h>

// What an injected fault does to a body on its way out; -1 leaves it alone.
struct BodyFault {
    long long dropAfterBytes = -1;  // the connection is closed once that many body bytes are sent
    long long pauseAfterBytes = -1; // nothing more is sent for pauseMs once that many body bytes are sent
    int pauseMs = 0;
};

// Hands a Reply to the HTTP library. Fixed bodies always go out with a
// Content-Length and exactly as given (the library never re-encodes them);
// streamed bodies go out close-delimited.
void writeReply(Reply reply, const BodyFault &fault, const StopSignal &stop, const httplib::Request &request,
                httplib::Response &response);
