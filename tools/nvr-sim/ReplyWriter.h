#pragma once

#include "Reply.h"
#include "StopSignal.h"

#include <httplib.h>

// Hands a Reply to the HTTP library. Fixed bodies always go out with a
// Content-Length and exactly as given (the library never re-encodes them);
// streamed bodies go out close-delimited. With dropAfterBytes >= 0 the
// connection is closed once that many body bytes are sent.
void writeReply(Reply reply, long long dropAfterBytes, const StopSignal &stop,
                const httplib::Request &request, httplib::Response &response);
