#pragma once

// What a command-level thumbnail operation tells its callback object, on the
// main thread.
class KLPlaybackSnapshotOprationDelegate {
public:
    virtual ~KLPlaybackSnapshotOprationDelegate() = default;

    virtual void notifyStartRecieveFrame() = 0;
    // Whether the server took the command (the code on its reply's second line is 0).
    virtual void notifySeekResult(bool success) = 0;
    // The armed picture has been written.
    virtual void notifyGetSnapshotFinished() = 0;
};
