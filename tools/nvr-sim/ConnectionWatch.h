#pragma once

#include "StopSignal.h"

#include <httplib.h>

#include <chrono>

// Finds the socket of the request being handled, so that a stalled reply can
// notice the client leaving and can cut the connection without an answer.
class ConnectionWatch {
public:
    explicit ConnectionWatch(const httplib::Request &request);

    // Returns when the peer has closed its side, the limit has passed or the
    // simulator stops.
    void waitForPeerToLeave(std::chrono::milliseconds limit, const StopSignal &stop) const;
    // True once the peer has closed its side (without waiting).
    bool peerLeft() const;
    // Ends the connection; whatever the server writes afterwards is lost.
    void cut() const;

private:
    int mSocket = -1;
};
