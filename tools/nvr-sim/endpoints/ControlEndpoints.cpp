// /sim/ control: how tests look at and steer the simulator.
#include "endpoints/Endpoints.h"

#include "Router.h"

#include <stdexcept>

namespace {

Reply json(int status, const nlohmann::json &value)
{
    return Reply::text(status, value.dump(), "application/json");
}

Reply done() { return json(200, {{"ok", true}}); }

Reply addFault(const RequestContext &context)
{
    try {
        context.state.faults.add(Fault::fromJson(nlohmann::json::parse(context.request.body)));
    } catch (const std::exception &e) {
        return json(400, {{"error", e.what()}});
    }
    return done();
}

} // namespace

void registerControlEndpoints(Router &router)
{
    using Access = Router::Access;
    router.add("GET", "/sim/log", Access::Control,
               [](const RequestContext &context) { return json(200, context.state.log.toJson()); });
    router.add("POST", "/sim/log/clear", Access::Control, [](const RequestContext &context) {
        context.state.log.clear();
        return done();
    });
    router.add("POST", "/sim/faults", Access::Control, addFault);
    router.add("DELETE", "/sim/faults", Access::Control, [](const RequestContext &context) {
        context.state.faults.clear();
        return done();
    });
}
