#include "service/dataservice/KLURLOpener.h"

#include "service/core/MainThread.h"

#include <mutex>

namespace {

std::mutex &openerLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<KLURLOpener> &sharedOpener()
{
    static std::shared_ptr<KLURLOpener> opener;
    return opener;
}

} // namespace

std::shared_ptr<KLURLOpener> KLURLOpener::shared()
{
    std::lock_guard guard(openerLock());
    return sharedOpener();
}

void KLURLOpener::setShared(std::shared_ptr<KLURLOpener> opener)
{
    std::lock_guard guard(openerLock());
    sharedOpener().swap(opener);
}

void KLURLOpener::open(const QUrl &url)
{
    // Only text crosses threads: a QUrl copy would share its private data,
    // whose reference count lives where ThreadSanitizer cannot see it.
    auto show = [text = url.toString(QUrl::FullyEncoded)] {
        if (const auto opener = shared())
            opener->openURL(QUrl(text, QUrl::StrictMode));
    };
    if (wp::MainThread::isCurrent())
        show();
    else
        wp::MainThread::post(std::move(show));
}
