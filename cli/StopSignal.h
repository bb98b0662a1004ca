// Stopping a long command with Ctrl-C: the first interrupt or termination
// signal asks the command to stop, which it does at its next look; a second
// one ends the program at once.
#pragma once

#include <signal.h>

#include <csignal>

// Set by the first interrupt or termination signal while a TStopOnSignal
// lives.
extern volatile std::sig_atomic_t StopAsked;

// Stops on SIGINT and SIGTERM while it lives.
class TStopOnSignal {
public:
    TStopOnSignal();
    ~TStopOnSignal();
    TStopOnSignal(const TStopOnSignal&) = delete;
    TStopOnSignal& operator=(const TStopOnSignal&) = delete;

private:
    struct sigaction OldInterrupt {}, OldTerminate {};
};
