#pragma once

#include "FaultInjector.h"
#include "RequestLog.h"
#include "Scenario.h"
#include "SessionStore.h"
#include "StopSignal.h"

// Everything the endpoints share. The scenario is only read; the other
// members guard themselves.
struct SimState {
    explicit SimState(const Scenario &loaded) : scenario(loaded) {}

    const Scenario &scenario;
    SessionStore sessions;
    RequestLog log;
    FaultInjector faults;
    StopSignal stop;
};
