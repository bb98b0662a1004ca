// What the commands over many adapters (backup, apply) share on the command
// line: how many adapters run at once, and the stop that Ctrl-C asks for.
#pragma once

#include "StopSignal.h"

class TArguments;

// The "--jobs" option: 8 when not given, a usage error unless 1 to 256.
unsigned FleetJobsOption(const TArguments& arguments);

// While it lives, SIGINT and SIGTERM ask the run to stop: no adapter is
// started after it, those under way end and are reported; a second signal
// ends the program at once.
class TFleetStop {
public:
    TFleetStop() = default;
    TFleetStop(const TFleetStop&) = delete;
    TFleetStop& operator=(const TFleetStop&) = delete;

private:
    TStopOnSignal Signals;
};

// Whether a stop was asked since the TFleetStop in force began.
bool FleetStopAsked();
