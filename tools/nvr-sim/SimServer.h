#pragma once

#include "Router.h"
#include "ServerCertificate.h"

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The HTTP and (optional) HTTPS listeners; both hand every request to one router.
class SimServer {
public:
    struct Options {
        std::string bindAddress = "127.0.0.1";
        int httpPort = 0;                              // 0: ephemeral
        int httpsPort = 0;                             // 0: ephemeral, -1: no HTTPS
        const ServerCertificate *certificate = nullptr; // required unless httpsPort is -1
    };

    // Binds both ports; throws std::runtime_error when it cannot.
    SimServer(const Router &router, const Options &options);
    ~SimServer();
    SimServer(const SimServer &) = delete;
    SimServer &operator=(const SimServer &) = delete;

    int httpPort() const { return mHttpPort; }
    int httpsPort() const { return mHttpsPort; }   // 0 when disabled

    // Starts serving; returns once both listeners have their workers and accept.
    void start();
    void stop();

private:
    void configure(httplib::Server &server, bool tls);
    static int bind(httplib::Server &server, const std::string &address, int port);

    const Router &mRouter;
    httplib::Server mHttp;
    std::unique_ptr<httplib::SSLServer> mHttps;
    int mHttpPort = 0;
    int mHttpsPort = 0;
    std::vector<std::thread> mListeners;
    std::mutex mStartMutex;
    std::condition_variable mPoolStarted;
    std::size_t mPoolsStarted = 0;   // guarded by mStartMutex
};
