// Logs a line with secrets in each of the places a process logs its last
// lines: from main, from an exit handler, from a thread that handler starts,
// from a thread that was waiting for the exit, and from the destructor of a
// static object. All but the first come after whatever the filter makes at
// its first use is destroyed. MessageSecretFilterTest reads standard error.
#include "ui/startup/MessageSecretFilter.h"

#include <QtGlobal>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

void logSecrets(const char *where)
{
    qWarning("%s: GET /cgi-bin/kplay.cgi?cmd=play&session=SECRET1&speed=1 "
             "ftp://admin:SECRET2@127.0.0.1 Authorization: Basic SECRET3",
             where);
}

// Made before main, so destroyed after everything made since.
struct LogsWhenDestroyed {
    LogsWhenDestroyed() = default;
    LogsWhenDestroyed(const LogsWhenDestroyed &) = delete;
    LogsWhenDestroyed &operator=(const LogsWhenDestroyed &) = delete;
    ~LogsWhenDestroyed() { logSecrets("static destructor"); }
} logsWhenDestroyed;

// A worker that logs once the process ends.
std::mutex exitLock;
std::condition_variable exitCame;
bool exiting = false;
std::thread waiting;

void atExit()
{
    logSecrets("exit handler");
    std::thread([] { logSecrets("thread started at exit"); }).join();
    {
        const std::lock_guard guard(exitLock);
        exiting = true;
    }
    exitCame.notify_all();
    waiting.join();
}

} // namespace

int main()
{
    // Before the filter's first use: what that use makes is gone when this runs.
    std::atexit(atExit);
    waiting = std::thread([] {
        std::unique_lock guard(exitLock);
        exitCame.wait(guard, [] { return exiting; });
        guard.unlock();
        logSecrets("thread waiting for the exit");
    });
    MessageSecretFilter::install();
    logSecrets("main");
    return 0;
}
