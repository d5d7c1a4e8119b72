// The session-id login; its credentials travel in the query, not in HTTP
// authentication.
#include "endpoints/Endpoints.h"

#include "Crypto.h"
#include "Router.h"

namespace {

Reply authLogin(const RequestContext &context)
{
    const auto &request = context.request;
    const User *user = context.state.scenario.findUser(request.get_param_value("user"));
    // The library has already undone the form-URL encoding of the query.
    const auto password = crypto::base64Decode(request.get_param_value("pwd"));
    if (!user || !password || !crypto::equalSecrets(*password, user->password))
        return Reply::text(200, "<authLogin><authPassed>0</authPassed></authLogin>", "text/xml");
    const std::string sessionId = context.state.sessions.open(user->name);
    return Reply::text(200,
                       "<authLogin><authPassed>1</authPassed><authSid><![CDATA[" + sessionId
                           + "]]></authSid></authLogin>",
                       "text/xml");
}

} // namespace

void registerLoginEndpoints(Router &router)
{
    router.add("GET", "/cgi-bin/authLogin.cgi", Router::Access::Open, authLogin);
}
