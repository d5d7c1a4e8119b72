#pragma once

#include "SimState.h"

#include <httplib.h>

// One request as an endpoint sees it.
struct RequestContext {
    const httplib::Request &request;
    const User *user;    // the authenticated user; null on endpoints without HTTP authentication
    bool tls;
    SimState &state;
};
