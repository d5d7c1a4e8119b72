#pragma once

#include <cstddef>

class Router;

// Each group of endpoints registers itself with the router at start.
void registerControlEndpoints(Router &router, std::size_t channelCount);
void registerEventLogEndpoints(Router &router);
void registerLiveStreamEndpoints(Router &router);
void registerLoginEndpoints(Router &router);
void registerNotifyEndpoints(Router &router);
void registerParamEndpoints(Router &router);
void registerPlaybackEndpoints(Router &router);
void registerPtzEndpoints(Router &router);
void registerRecordingEndpoints(Router &router);
void registerStatusEndpoints(Router &router);
void registerStreamEndpoints(Router &router);
void registerTestSupportEndpoints(Router &router);
