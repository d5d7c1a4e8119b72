#pragma once

#include <QUrl>

#include <functional>

// Hands an address to the desktop's own application for its scheme (browser
// for http and https, file client for ftp and smb) and learns whether one took
// it. Through xdg-open when the desktop has it, whose exit status says so and
// whose output (it quotes the address) is kept off the terminal; otherwise
// through Qt's desktop services.
//
// Threads: main thread only; `done` is called once, on the main thread,
// later or at once. A launch still running when the application ends (or
// one this system cannot watch) is let go: neither xdg-open nor the
// application it started is stopped, and `done` is not called.
class DesktopUrlLaunch {
public:
    static void launch(const QUrl &url, std::function<void(bool opened)> done);
};
