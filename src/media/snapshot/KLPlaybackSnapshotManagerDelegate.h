#pragma once

// What a thumbnail grabber tells its owner, on the main thread.
class KLPlaybackSnapshotManagerDelegate {
public:
    virtual ~KLPlaybackSnapshotManagerDelegate() = default;

    // The grabber's session is open; the owner starts the grabbing.
    virtual void notifyReadyForGettingFrame() = 0;
    // One thumbnail file was written.
    virtual void notifySuccessRecieveFrame() = 0;
    // The grabber's session has been closed; nothing more follows.
    virtual void notifyGettingSnapshotFinished() = 0;
    // The grabber's stream has stopped.
    virtual void notifyManagerClose() = 0;
};
