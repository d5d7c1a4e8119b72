#pragma once

class Router;

// Each group of endpoints registers itself with the router at start.
void registerControlEndpoints(Router &router);
void registerLoginEndpoints(Router &router);
void registerTestSupportEndpoints(Router &router);
