/*
 * Keeps one process-wide thumbnail requester behind a mutex, starting with one whose requests do
 * nothing. shared() hands out a copy of the pointer, so a caller keeps its requester alive even if
 * another is installed meanwhile.
 */
#include "media/playback/KLPlaybackThumbnailRequester.h"

#include <mutex>
#include <utility>

namespace {

class NoThumbnails : public KLPlaybackThumbnailRequester {
public:
    void queryPlaybackSnapshotforServer(const QString &, qint64, quint64, const QString &, const QDateTime &,
                                        const QDateTime &, int) override
    {
    }
};

std::mutex requesterLock;

std::shared_ptr<KLPlaybackThumbnailRequester> &installed()
{
    static std::shared_ptr<KLPlaybackThumbnailRequester> requester = std::make_shared<NoThumbnails>();
    return requester;
}

} // namespace

std::shared_ptr<KLPlaybackThumbnailRequester> KLPlaybackThumbnailRequester::shared()
{
    std::lock_guard guard(requesterLock);
    return installed();
}

void KLPlaybackThumbnailRequester::install(std::shared_ptr<KLPlaybackThumbnailRequester> requester)
{
    std::lock_guard guard(requesterLock);
    // Null restores the do-nothing requester, so shared() never returns null.
    installed() = requester ? std::move(requester) : std::make_shared<NoThumbnails>();
}
