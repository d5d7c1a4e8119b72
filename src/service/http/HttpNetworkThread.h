#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wp {

class HttpRequest;
class HttpTransfer;

// The one thread that runs every asynchronous request, created on first use.
// Requests reach it through a locked hand-over list and a wake-up of its
// curl multi loop; only the loop adds and removes easy handles, never a
// callback (curl refuses that from inside its own callbacks).
class HttpNetworkThread {
public:
    static HttpNetworkThread &shared();
    ~HttpNetworkThread();
    HttpNetworkThread(const HttpNetworkThread &) = delete;
    HttpNetworkThread &operator=(const HttpNetworkThread &) = delete;

    // Safe from any thread, including from inside a callback on this one.
    void add(std::shared_ptr<HttpRequest> request);
    // Makes the loop look for cancelled requests now.
    void wake();

private:
    HttpNetworkThread();
    void run();
    void startWaiting();
    void dropCancelled();
    void finishDone();
    // Until the next time-out of a running transfer, at most a second.
    int pollMilliseconds() const;

    struct MultiDeleter {
        void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
    };

    std::unique_ptr<CURLM, MultiDeleter> multi_;

    std::mutex lock_;
    std::vector<std::shared_ptr<HttpRequest>> waiting_;
    bool stopping_ = false;

    // Touched by the loop only.
    std::map<CURL *, std::unique_ptr<HttpTransfer>> running_;

    std::thread thread_;
};

} // namespace wp
