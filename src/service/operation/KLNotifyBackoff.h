#pragma once

#include <mutex>

// The reconnect delay of one server's long poll. A poll that failed or ended
// without a byte doubles the delay of the next one (from the first step up to
// the limit); a poll that received data clears it. So a server that is down
// or hangs up at once is not polled in a tight loop, while a healthy one is
// polled again at once.
class KLNotifyBackoff {
public:
    // Seconds to wait before the next poll sends its request.
    double delay() const;
    void pollEnded(bool receivedData);

private:
    mutable std::mutex mLock;
    double mDelay = 0.0;
};
