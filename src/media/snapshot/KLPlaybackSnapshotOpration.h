#pragma once

#include "service/operation/KLWatchpostBaseOperation.h"
#include "media/stream/KLNVRImageStreamParserDelegate.h"

#include <QString>

#include <memory>
#include <mutex>

class KLNVREncodedKPlayStreamParser;
class KLPlaybackSnapshotOprationDelegate;

// One kplay.cgi command of a command-level thumbnail pass ("cmd=play&...",
// "cmd=seek&...", "cmd=close&..." as its query). The reply's second line
// tells the callback whether the server took the command.
//
// With the image parser enabled the reply is the session's media instead:
// after setSnapshoImageName() the next decoded picture is written as that
// PlaybackThumbnailFile and the callback hears notifyGetSnapshotFinished.
//
// Threads: the request runs synchronously on the queue's worker, pictures
// arrive on the parser's decoding thread; the callback is called on the main
// thread only, and not once it is gone.
class KLPlaybackSnapshotOpration : public KLWatchpostBaseOperation, private KLNVRImageStreamParserDelegate {
public:
    explicit KLPlaybackSnapshotOpration(std::shared_ptr<KLNVRServer> server);
    ~KLPlaybackSnapshotOpration() override;

    // Set before the operation is queued.
    void setCallback(std::weak_ptr<KLPlaybackSnapshotOprationDelegate> callback);
    void enableImageParser(bool enable);
    // Arms the capture of the next picture under this file name.
    void setSnapshoImageName(const QString &name);

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Whether a reply says the command was taken: its second line is the code 0.
    static bool isSeekSuccess(const QByteArray &body);

private:
    void imageStreamParser(KLNVRImageStreamParser &, std::int64_t) override {}
    void imageStreamParserDidEncounterError(KLNVRImageStreamParser &) override {}
    void imageStreamParserDidEncounterError(KLNVRImageStreamParser &, std::int64_t) override {}
    void imageStreamParser(KLNVRImageStreamParser &parser, const QImage &didReceiveEncodedFrameImage,
                           const QString &channelName, const QString &timeStampString,
                           const ImageInfo &imageInfo) override;
    void imageStreamParser(KLNVRImageStreamParser &, const QByteArray &, const AudioInfo &) override {}

    std::weak_ptr<KLPlaybackSnapshotOprationDelegate> mCallback;
    std::unique_ptr<KLNVREncodedKPlayStreamParser> mImageParser;
    // Armed on the main thread, taken on the decoding thread.
    std::mutex mNameLock;
    QString mSnapshotImageName;
};
