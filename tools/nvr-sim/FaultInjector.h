#pragma once

#include "Fault.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The faults in force; shared by all worker threads.
class FaultInjector {
public:
    enum class Stage { BeforeAuthentication, AfterAuthentication };

    void add(Fault fault);
    void clear();
    // Takes the first fault for the path that applies at this stage (faults
    // with status 401 apply before authentication, all others after it) and
    // counts one use of it.
    std::optional<Fault> take(const std::string &path, Stage stage);

private:
    std::mutex mMutex;
    std::vector<Fault> mFaults;
};
