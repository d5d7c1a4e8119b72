#include "SimServer.h"

#include "WorkerPool.h"

#include <stdexcept>
#include <strings.h>

namespace {

// Every endless stream holds one worker for as long as it runs.
constexpr std::size_t workerThreads = 64;

} // namespace

SimServer::SimServer(const Router &router, const Options &options) : mRouter(router)
{
    configure(mHttp, false);
    mHttpPort = bind(mHttp, options.bindAddress, options.httpPort);
    if (options.httpsPort >= 0) {
        if (!options.certificate)
            throw std::runtime_error("HTTPS needs a certificate");
        mHttps = std::make_unique<httplib::SSLServer>(options.certificate->certificate(),
                                                      options.certificate->key());
        if (!mHttps->is_valid())
            throw std::runtime_error("the TLS context could not be set up");
        configure(*mHttps, true);
        mHttpsPort = bind(*mHttps, options.bindAddress, options.httpsPort);
    }
}

SimServer::~SimServer() { stop(); }

void SimServer::configure(httplib::Server &server, bool tls)
{
    // The library makes the pool inside listen, just before its accept loop;
    // counting the pools made tells when the ready line would be true.
    server.new_task_queue = [this] {
        auto *pool = new WorkerPool(workerThreads);
        {
            std::lock_guard lock(mStartMutex);
            ++mPoolsStarted;
        }
        mPoolStarted.notify_all();
        return pool;
    };
    const auto handler = [this, tls](const httplib::Request &request, httplib::Response &response) {
        mRouter.handle(request, response, tls);
    };
    // A TLS handshake waits for the client under the read time-out; sanitizer
    // builds on a loaded machine need more than the library's 5 s.
    if (tls)
        server.set_read_timeout(std::chrono::seconds(30));
    // A request with neither a length nor chunks has an empty body (HTTP/1.1);
    // the library would instead read until the client closes, and refuse it.
    const auto withBody = [this, tls](const httplib::Request &request, httplib::Response &response,
                                      const httplib::ContentReader &reader) {
        const bool framed = request.has_header("Content-Length")
                            || strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
        if (!framed) {
            mRouter.handle(request, response, tls);
            return;
        }
        httplib::Request read = request;
        if (!reader([&read](const char *data, std::size_t size) {
                read.body.append(data, size);
                return true;
            })) {
            response.status = 400;
            return;
        }
        mRouter.handle(read, response, tls);
    };
    server.Get(".*", handler);
    server.Post(".*", withBody);
    server.Delete(".*", withBody);
}

int SimServer::bind(httplib::Server &server, const std::string &address, int port)
{
    const int bound = port == 0 ? server.bind_to_any_port(address)
                                : (server.bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    return bound;
}

void SimServer::start()
{
    mListeners.emplace_back([this] { mHttp.listen_after_bind(); });
    if (mHttps)
        mListeners.emplace_back([this] { mHttps->listen_after_bind(); });
    std::unique_lock lock(mStartMutex);
    mPoolStarted.wait(lock, [this] { return mPoolsStarted == mListeners.size(); });
}

void SimServer::stop()
{
    mHttp.stop();
    if (mHttps)
        mHttps->stop();
    for (auto &listener : mListeners)
        listener.join();
    mListeners.clear();
}
