#pragma once

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>

namespace wp {

// The process-wide cookie store of the requests that ask for one: a curl
// share handle whose cookies every such transfer reads and updates, on
// whichever thread it runs.
class HttpCookieJar {
public:
    static HttpCookieJar &shared();

    CURLSH *handle() const { return share_.get(); }

private:
    HttpCookieJar();

    struct ShareDeleter {
        void operator()(CURLSH *share) const { curl_share_cleanup(share); }
    };

    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self);
    static void unlock(CURL *, curl_lock_data data, void *self);

    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
    std::unique_ptr<CURLSH, ShareDeleter> share_;
};

} // namespace wp
