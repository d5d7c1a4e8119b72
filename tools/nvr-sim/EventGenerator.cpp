/*
 * A background thread runs once per interval. Each time, it appends a motion event for the next
 * channel with a camera and posts a "1" line to the long polls. The destructor raises the shared
 * stop signal and joins the thread.
 */
#include "EventGenerator.h"

EventGenerator::EventGenerator(SimState &state, int intervalSeconds) : mState(state)
{
    // A non-positive interval starts no thread, so the destructor then stops nothing.
    if (intervalSeconds > 0)
        mThread = std::thread([this, intervalSeconds] { run(intervalSeconds); });
}

EventGenerator::~EventGenerator()
{
    if (mThread.joinable()) {
        mState.stop.raise();
        mThread.join();
    }
}

void EventGenerator::run(int intervalSeconds)
{
    std::size_t next = 0;
    long long eventId = 1000;
    while (!mState.stop.waitFor(std::chrono::seconds(intervalSeconds))) {
        const auto channels = mState.channels.snapshot();
        for (std::size_t tried = 0; tried < channels.size(); ++tried) {
            const std::size_t index = (next + tried) % channels.size();
            if (!channels[index].camera)
                continue;
            // Resuming after the chosen index rotates over the cameras. With cameras on indices 0
            // and 2 of three channels, events go to cameras 1, 3, 1 and so on. With no camera at
            // all, that round makes no event.
            next = index + 1;
            EventSpec event;
            // Event ids start at 1001.
            event.eventId = ++eventId;
            event.type = "Motion";
            event.camera = static_cast<int>(index) + 1;
            event.level = 1;
            event.message = "Motion detected";
            mState.events.append(std::move(event));
            mState.notify.post({"1"});
            break;
        }
    }
}
