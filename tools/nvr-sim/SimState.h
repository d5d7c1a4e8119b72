#pragma once

#include "ChannelTable.h"
#include "CommandLog.h"
#include "EventLog.h"
#include "FaultInjector.h"
#include "HeldRequests.h"
#include "NotifyHub.h"
#include "RequestLog.h"
#include "RightsTable.h"
#include "Scenario.h"
#include "SessionStore.h"
#include "StopSignal.h"

// Everything the endpoints share. The scenario is only read (what may change
// at run time lives in `channels` and `events`); the other members guard
// themselves.
struct SimState {
    explicit SimState(const Scenario &loaded)
        : scenario(loaded), channels(loaded.channels), rights(loaded.users),
          events(loaded.events, EventLog::Clock::now())
    {
    }

    const Scenario &scenario;
    ChannelTable channels;
    RightsTable rights;
    EventLog events;
    NotifyHub notify;
    SessionStore sessions;
    RequestLog log;
    RequestLog cameraPageLog;   // requests to the cameras' home pages
    CommandLog ptzCommands;
    CommandLog mrecCommands;
    FaultInjector faults;
    HeldRequests held;          // by hold faults
    StopSignal stop;
};
