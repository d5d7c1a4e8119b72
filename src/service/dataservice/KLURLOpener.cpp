#include "dataservice/KLURLOpener.h"

#include "core/MainThread.h"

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
    auto show = [url] {
        if (const auto opener = shared())
            opener->openURL(url);
    };
    if (wp::MainThread::isCurrent())
        show();
    else
        wp::MainThread::post(std::move(show));
}
