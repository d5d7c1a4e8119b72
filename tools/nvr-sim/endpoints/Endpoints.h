#pragma once

#include <cstddef>

class MediaClipCache;
class Router;

// Each group of endpoints registers itself with the router at start. The
// live streams, the playback and the cameras changed at run time share the
// simulator's clips.
void registerControlEndpoints(Router &router, std::size_t channelCount, MediaClipCache &clips);
void registerEventLogEndpoints(Router &router);
void registerLiveStreamEndpoints(Router &router, MediaClipCache &clips);
void registerLoginEndpoints(Router &router);
void registerNotifyEndpoints(Router &router);
void registerParamEndpoints(Router &router);
void registerPlaybackEndpoints(Router &router, MediaClipCache &audioClips);
void registerPtzEndpoints(Router &router);
void registerRecordingEndpoints(Router &router);
void registerStatusEndpoints(Router &router);
void registerStreamEndpoints(Router &router);
void registerTestSupportEndpoints(Router &router);
