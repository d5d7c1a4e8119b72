#pragma once

#include "Authenticator.h"
#include "Reply.h"
#include "RequestContext.h"
#include "SimState.h"

#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

// Routes the requests of both listeners and runs the pipeline every served
// request goes through: log record, authentication, faults, endpoint, reply.
class Router {
public:
    enum class Access {
        Control,        // /sim/ control: no authentication, not logged, no faults
        Open,           // logged, faults apply, no HTTP authentication
        Authenticated,  // logged, HTTP authentication, faults apply
    };
    using Handler = std::function<Reply(const RequestContext &)>;

    Router(SimState &state, const Authenticator &authenticator);

    // Registration happens before the listeners start; afterwards the
    // router is only read.
    void add(const std::string &method, const std::string &path, Access access, Handler handler);
    void handle(const httplib::Request &request, httplib::Response &response, bool tls) const;

private:
    struct Route {
        Access access;
        Handler handler;
    };

    const Route *find(const std::string &method, const std::string &path) const;

    SimState &mState;
    const Authenticator &mAuthenticator;
    std::map<std::pair<std::string, std::string>, Route> mRoutes;
};
