#pragma once

#include "SimState.h"

#include <thread>

// Appends a motion event every `intervalSeconds` (when the scenario asks for
// it), walking over the channels that have a camera, and announces it on the
// long poll. Stops with the simulator's stop signal.
class EventGenerator {
public:
    EventGenerator(SimState &state, int intervalSeconds);
    ~EventGenerator();
    EventGenerator(const EventGenerator &) = delete;
    EventGenerator &operator=(const EventGenerator &) = delete;

private:
    void run(int intervalSeconds);

    SimState &mState;
    std::thread mThread;
};
