/*
 * Installs one handler for SIGINT and SIGTERM that only sets StopAsked, and puts back the handlers
 * it replaced when the TStopOnSignal is destroyed.
 */
#include "StopSignal.h"

#include <signal.h>

volatile std::sig_atomic_t StopAsked = 0;

namespace {

extern "C" void AskStop(int)
{
    StopAsked = 1;
}

} // namespace

TStopOnSignal::TStopOnSignal()
{
    StopAsked = 0;
    struct sigaction action {};
    action.sa_handler = AskStop;
    // SA_RESETHAND restores the default action once the handler has run, so a second signal ends
    // the program.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &OldInterrupt);
    ::sigaction(SIGTERM, &action, &OldTerminate);
}

TStopOnSignal::~TStopOnSignal()
{
    ::sigaction(SIGINT, &OldInterrupt, nullptr);
    ::sigaction(SIGTERM, &OldTerminate, nullptr);
}
