#pragma once

#include "media/decoder/DecodedVideoFrame.h"
#include "media/stream/KLNVRGetStreamRequestDelegate.h"

// Why a playback stream stopped by itself. An owner that must tell a range
// played to its end from a broken stream (an export keeps its file only in
// the first case) reads it here; the status reports alone cannot tell.
enum class KLPlaybackStreamEnd {
    // The server ended the reply between two frames: the range has been
    // played out, or the reply was cut short there (the owner that must know
    // asks the session, see KLExportMediaManager).
    Finished,
    TimedOut, // the server fell silent for longer than the client's time-out
    Failed,   // the connection failed or the credentials were refused
    // The reply ended after a status 4 (the server's status in its header,
    // or a frame that could not be read): not the end of the range.
    StreamError,
    // The server (or the network) ended the reply cleanly in the middle of a
    // frame: pictures are missing, whatever the range.
    CutOff,
};

// What a playback stream request reports: the live stream's three handlers
// (pictures and audio on the decoding thread, statuses on the thread that
// caused them: 2 and 4 on the HTTP client's network thread, 0 and 1 on the
// main thread) and the end of a reply. Every handler is optional.
class KLGetPlaybackStreamRequestDelegate : public KLNVRGetStreamRequestDelegate {
public:
    // On the main thread, once for a start that ends without stop(), right
    // before the status 0 of that end.
    virtual void playbackStreamDidEnd(KLPlaybackStreamEnd) {}
    // Instead of decodedFrameImage when the request hands over decoded
    // frames; on the decoding thread.
    virtual void decodedVideoFrame(const DecodedVideoFrame &, const ImageInfo &) {}
};
