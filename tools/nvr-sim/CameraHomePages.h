#pragma once

#include "ChannelTable.h"
#include "RequestLog.h"

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

// The cameras' own web pages, for the client's embedded browser. Every camera
// of the scenario with a `home_page` gets a listener at the address and port
// it announces: "page" serves a small page about the camera, "refuse" holds
// the port without listening, so that a connection is refused. Only loopback
// addresses are bound: a scenario never makes the simulator (or the client it
// points there) reach another machine. A camera announcing port 0, or a port
// that cannot be had, gets a free one, and param.cgi announces that port.
class CameraHomePages {
public:
    // Binds every listener and writes the bound ports into `channels`.
    CameraHomePages(ChannelTable &channels, RequestLog &log);
    ~CameraHomePages();
    CameraHomePages(const CameraHomePages &) = delete;
    CameraHomePages &operator=(const CameraHomePages &) = delete;

    void start();
    void stop();

private:
    int servePage(const Channel &channel, std::size_t slot);
    int holdRefusingPort(const Camera &camera, std::size_t slot);

    RequestLog &mLog;
    std::vector<std::unique_ptr<httplib::Server>> mServers;
    std::vector<std::thread> mListeners;
    std::vector<int> mRefusingSockets;
};
