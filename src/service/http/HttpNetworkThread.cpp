#include "service/http/HttpNetworkThread.h"

#include "service/core/MainThread.h"
#include "service/http/HttpCookieJar.h"
#include "service/http/HttpCredentialCache.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpRequestImpl.h"
#include "service/http/HttpTransfer.h"
#include "service/http/TlsTrustStore.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace wp {
namespace {

// Long enough to cost nothing while idle; every hand-over and cancel wakes
// the loop at once, and curl shortens the wait for its own timers, the
// transfers for their time-outs.
constexpr std::chrono::milliseconds kLongestPoll{1000};

} // namespace

HttpNetworkThread &HttpNetworkThread::shared()
{
    static HttpNetworkThread thread;
    return thread;
}

HttpNetworkThread::HttpNetworkThread()
{
    HttpTransfer::ensureLibraryInitialized();
    // Everything the loop uses must outlive it: process-wide objects are
    // destroyed in the reverse order of their construction, so they are
    // brought into existence before this one is complete.
    HttpCredentialCache::shared();
    TlsTrustStore::shared();
    HttpCookieJar::shared();
    MainThread::post([] {});
    multi_.reset(curl_multi_init());
    if (!multi_)
        throw std::bad_alloc();
    thread_ = std::thread([this] { run(); });
}

HttpNetworkThread::~HttpNetworkThread()
{
    {
        std::lock_guard g(lock_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    for (auto &[easy, transfer] : running_)
        curl_multi_remove_handle(multi_.get(), easy);
    running_.clear();
}

void HttpNetworkThread::add(std::shared_ptr<HttpRequest> request)
{
    {
        std::lock_guard g(lock_);
        waiting_.push_back(std::move(request));
    }
    wake();
}

void HttpNetworkThread::wake()
{
    curl_multi_wakeup(multi_.get());
}

void HttpNetworkThread::run()
{
    for (;;) {
        {
            std::lock_guard g(lock_);
            if (stopping_)
                return;
        }
        startWaiting();
        dropCancelled();
        for (auto &[easy, transfer] : running_)
            transfer->resumeIfRequested();
        int active = 0;
        curl_multi_perform(multi_.get(), &active);
        finishDone();
        // Cancels raised by callbacks during perform.
        dropCancelled();
        curl_multi_poll(multi_.get(), nullptr, 0, pollMilliseconds(), nullptr);
    }
}

int HttpNetworkThread::pollMilliseconds() const
{
    std::chrono::milliseconds wait = kLongestPoll;
    for (const auto &[easy, transfer] : running_)
        wait = std::min(wait, transfer->untilTimeOut());
    return int(wait.count());
}

void HttpNetworkThread::startWaiting()
{
    std::vector<std::shared_ptr<HttpRequest>> fresh;
    {
        std::lock_guard g(lock_);
        fresh.swap(waiting_);
    }
    for (auto &request : fresh) {
        if (request->isCancelled()) {
            request->d->releaseHandlers();
            continue;
        }
        auto transfer = std::make_unique<HttpTransfer>(std::move(request));
        CURL *easy = transfer->handle();
        if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
            transfer->complete(CURLE_OUT_OF_MEMORY);
            continue;
        }
        running_.emplace(easy, std::move(transfer));
    }
}

void HttpNetworkThread::dropCancelled()
{
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->second->request()->isCancelled()) {
            curl_multi_remove_handle(multi_.get(), it->first);
            it->second->complete(CURLE_ABORTED_BY_CALLBACK);
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpNetworkThread::finishDone()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *easy = message->easy_handle;
        const CURLcode result = message->data.result;
        auto it = running_.find(easy);
        if (it == running_.end())
            continue;
        std::unique_ptr<HttpTransfer> transfer = std::move(it->second);
        running_.erase(it);
        curl_multi_remove_handle(multi_.get(), easy);
        // Callbacks run here, outside every lock of the loop, so they may
        // start or cancel requests.
        transfer->complete(result);
    }
}

} // namespace wp
