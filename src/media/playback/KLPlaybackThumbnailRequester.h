#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

// Where a playback session that opened over a time range asks for timeline
// thumbnails of that range. Until a thumbnail maker is installed the request
// goes nowhere. Called on the main thread.
class KLPlaybackThumbnailRequester {
public:
    // How many thumbnails a range session asks for, evenly spaced over its range.
    static constexpr int kThumbnailsPerRange = 48;

    virtual ~KLPlaybackThumbnailRequester() = default;

    // The server is the one at serverIP:serverPort; the session is the one
    // that asked (a thumbnail maker runs its own session).
    virtual void queryPlaybackSnapshotforServer(const QString &serverIP, qint64 serverPort, quint64 chIdx,
                                                const QString &session, const QDateTime &fromTime,
                                                const QDateTime &toTime, int snapshotCount) = 0;
    // Stops the thumbnails being made and closes their session, so a later
    // request (another channel or day) starts afresh.
    virtual void stopPlaybackSnapshots() {}

    // The installed requester; one that does nothing when none is installed.
    static std::shared_ptr<KLPlaybackThumbnailRequester> shared();
    // Null puts the do-nothing requester back.
    static void install(std::shared_ptr<KLPlaybackThumbnailRequester> requester);
};
