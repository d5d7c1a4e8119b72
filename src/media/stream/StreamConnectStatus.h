#pragma once

// The state of a media stream as its owner sees it. 3 is never sent.
enum class StreamConnectStatus : int {
    Stopped = 0,
    Connecting = 1,
    FirstDataReceived = 2,
    StreamError = 4,   // a frame header with an impossible length
    RequestEnded = 5,  // the reply ended or the request failed
};
