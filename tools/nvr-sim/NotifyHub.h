#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Fans the server's news out to every open long poll. Each poll owns a
// subscription and receives every chunk posted while it is subscribed.
class NotifyHub {
public:
    class Subscription {
    public:
        explicit Subscription(NotifyHub &hub);
        ~Subscription();
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;

        enum class Outcome { Chunk, Idle, Closed };
        // Waits up to `span` for the next chunk.
        Outcome next(std::chrono::milliseconds span, std::string &chunk);

    private:
        NotifyHub &mHub;
        std::uint64_t mId;
    };

    // One chunk: the lines, each ended by "\n", sent in one write.
    void post(const std::vector<std::string> &lines);
    // Ends every open poll normally, after what was posted before.
    void closeAll();
    std::size_t openCount() const;

private:
    struct Queue {
        std::vector<std::string> chunks;
        bool closing = false;
    };

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::map<std::uint64_t, Queue> mQueues;   // guarded by mMutex
    std::uint64_t mNextId = 1;                // guarded by mMutex
};
