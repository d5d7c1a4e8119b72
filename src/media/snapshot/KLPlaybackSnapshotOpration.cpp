/*
 * Sends one kplay.cgi request and reports its outcome to the callback on the main thread. With no
 * image parser it is a command: the reply body is checked for its acceptance code. With a parser,
 * the request runs synchronously and streams the session's media into the parser. The first
 * decoded picture after setSnapshoImageName() is then written under that name. The name passes
 * from the main thread to the decoding thread under mNameLock, and each armed name is used at most
 * once.
 */
#include "media/snapshot/KLPlaybackSnapshotOpration.h"

#include "service/core/MainThread.h"
#include "service/http/HttpRequest.h"
#include "media/snapshot/KLPlaybackSnapshotOprationDelegate.h"
#include "media/snapshot/PlaybackThumbnailFile.h"
#include "media/stream/KLNVREncodedKPlayStreamParser.h"

#include <QList>

#include <utility>

KLPlaybackSnapshotOpration::KLPlaybackSnapshotOpration(std::shared_ptr<KLNVRServer> server)
    : KLWatchpostBaseOperation(std::move(server))
{
}

KLPlaybackSnapshotOpration::~KLPlaybackSnapshotOpration()
{
    // The parser holds this object as its delegate, so it is unhooked before its decoder is
    // stopped.
    if (mImageParser) {
        mImageParser->clearDelegate();
        mImageParser->stopDecoder();
    }
}

void KLPlaybackSnapshotOpration::setCallback(std::weak_ptr<KLPlaybackSnapshotOprationDelegate> callback)
{
    mCallback = std::move(callback);
}

void KLPlaybackSnapshotOpration::enableImageParser(bool enable)
{
    // Enabling again keeps the existing parser. This must be set before start(), which picks
    // command or media mode from it.
    if (enable && !mImageParser) {
        KLNVRImageStreamParserDelegate *parserDelegate = this;
        mImageParser = std::make_unique<KLNVREncodedKPlayStreamParser>(parserDelegate);
    } else if (!enable) {
        mImageParser.reset();
    }
}

void KLPlaybackSnapshotOpration::setSnapshoImageName(const QString &name)
{
    std::lock_guard guard(mNameLock);
    mSnapshotImageName = name;
}

void KLPlaybackSnapshotOpration::start()
{
    KLWatchpostBaseOperation::start();
    // Command mode: the reply is gathered and read in requestFinished().
    if (!mImageParser) {
        sendQuery(QStringLiteral("kplay.cgi?"));
        return;
    }
    // A media request needs the session's query. Without one, the operation is cancelled instead
    // of being sent.
    if (cgiParams().isEmpty()) {
        cancel();
        return;
    }
    auto request = makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("kplay.cgi?")) + cgiParams()));
    // Body chunks go straight to the parser as they arrive, rather than being gathered into
    // responseData().
    request->setBodyDataHandler([parser = mImageParser.get()](wp::HttpRequest &, const char *data, std::size_t size) {
        parser->feed(data, size);
        return true;
    });
    // Returns only when the media reply ends, which keeps the worker busy for the whole stream.
    request->startSynchronous();
}

bool KLPlaybackSnapshotOpration::isSeekSuccess(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    if (lines.size() < 2)
        return false;
    bool ok = false;
    const int code = lines[1].trimmed().toInt(&ok);
    return ok && code == 0;
}

void KLPlaybackSnapshotOpration::requestFinished(wp::HttpRequest &request)
{
    // A media reply went to the parser; its end ends the operation.
    if (mImageParser) {
        // No seek result is posted in media mode.
        finish();
        return;
    }
    const QByteArray body = request.responseData();
    // An empty reply cancels without telling the callback anything.
    if (body.isEmpty()) {
        cancel();
        return;
    }
    const bool success = isSeekSuccess(body);
    // The weak callback is locked on the main thread, so a callback already gone hears nothing.
    wp::MainThread::post([callback = mCallback, success] {
        if (const auto target = callback.lock())
            target->notifySeekResult(success);
    });
    finish();
}

void KLPlaybackSnapshotOpration::imageStreamParser(KLNVRImageStreamParser &, const QImage &picture, const QString &,
                                                   const QString &, const ImageInfo &)
{
    QString name;
    {
        std::lock_guard guard(mNameLock);
        // Taking the name also disarms it. Later pictures find it empty and are dropped until it
        // is armed again.
        name = std::exchange(mSnapshotImageName, QString());
    }
    if (name.isEmpty())
        return;
    // The file is written on the decoding thread, before the notification is posted.
    PlaybackThumbnailFile::write(picture, name);
    wp::MainThread::post([callback = mCallback] {
        if (const auto target = callback.lock())
            target->notifyGetSnapshotFinished();
    });
}
