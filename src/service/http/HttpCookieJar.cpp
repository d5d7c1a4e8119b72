/*
 * Builds the process-wide curl share handle through which transfers share cookies, with one mutex
 * per kind of shared data.
 */
#include "service/http/HttpCookieJar.h"

#include "service/http/HttpTransfer.h"

#include <new>

namespace wp {

HttpCookieJar &HttpCookieJar::shared()
{
    static HttpCookieJar jar;
    return jar;
}

HttpCookieJar::HttpCookieJar()
{
    HttpTransfer::ensureLibraryInitialized();
    share_.reset(curl_share_init());
    if (!share_)
        throw std::bad_alloc();
    // curl calls these around each use of shared data; the data kind picks the mutex, and at()
    // throws if it is out of range.
    curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &HttpCookieJar::lock);
    curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &HttpCookieJar::unlock);
    curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

void HttpCookieJar::lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
{
    static_cast<HttpCookieJar *>(self)->locks_.at(data).lock();
}

void HttpCookieJar::unlock(CURL *, curl_lock_data data, void *self)
{
    static_cast<HttpCookieJar *>(self)->locks_.at(data).unlock();
}

} // namespace wp
