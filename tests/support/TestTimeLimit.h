#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace wp::test {

// Every test of a suite must end within its limit: a suite runs as one
// process (CTest starts the process, not each test), so a test that hangs or
// crawls is named and the process ends here, rather than the suite's limit
// running out with nothing said. The limit is WP_TEST_LIMIT_SECONDS, which
// the build sets per suite (120 s unless the suite says otherwise). The
// message goes to the standard error the suite started with, which a test
// that captures its own log may have redirected meanwhile.
// A listener of the suites' mains; its watchdog thread only reads the clock.
class TestTimeLimit : public ::testing::EmptyTestEventListener {
public:
    TestTimeLimit()
        : limit_(limitFromEnvironment()), stderr_(::dup(STDERR_FILENO)), watchdog_([this] { watch(); })
    {
    }
    ~TestTimeLimit() override
    {
        {
            std::lock_guard guard(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        watchdog_.join();
        if (stderr_ >= 0)
            ::close(stderr_);
    }
    TestTimeLimit(const TestTimeLimit &) = delete;
    TestTimeLimit &operator=(const TestTimeLimit &) = delete;

    void OnTestStart(const ::testing::TestInfo &test) override
    {
        {
            std::lock_guard guard(lock_);
            running_ = std::string(test.test_suite_name()) + "." + test.name();
            deadline_ = Clock::now() + limit_;
        }
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        {
            std::lock_guard guard(lock_);
            running_.clear();
        }
        changed_.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;

    static std::chrono::seconds limitFromEnvironment()
    {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("WP_TEST_LIMIT_SECONDS", &ok);
        return std::chrono::seconds(ok && seconds > 0 ? seconds : 120);
    }

    void watch()
    {
        std::unique_lock guard(lock_);
        while (!ending_) {
            if (running_.empty()) {
                changed_.wait(guard);
                continue;
            }
            const std::string test = running_;
            if (changed_.wait_until(guard, deadline_, [&] { return ending_ || running_ != test; }))
                continue;
            if (Clock::now() < deadline_)
                continue;
            const std::string message = "\n" + test + " did not end within its limit of "
                                        + std::to_string(limit_.count()) + " s\n";
            const int to = stderr_ >= 0 ? stderr_ : STDERR_FILENO;
            [[maybe_unused]] const ssize_t written = ::write(to, message.data(), message.size());
            std::abort();
        }
    }

    const std::chrono::seconds limit_;
    const int stderr_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool ending_ = false;
    std::string running_;
    Clock::time_point deadline_;
    std::thread watchdog_;
};

} // namespace wp::test
