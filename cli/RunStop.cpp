#include "RunStop.h"

#include "Arguments.h"
#include "CliError.h"

#include <signal.h>

#include <csignal>

namespace {

constexpr unsigned DefaultJobs = 8;
constexpr unsigned MaxJobs = 256;

volatile std::sig_atomic_t StopAsked = 0;

extern "C" void AskStop(int)
{
    StopAsked = 1;
}

struct sigaction OldInterrupt {}, OldTerminate {};

} // namespace

unsigned FleetJobsOption(const TArguments& arguments)
{
    auto text = arguments.Value("--jobs");
    if (!text)
        return DefaultJobs;
    unsigned long jobs = 0;
    for (char c : *text) {
        if (c < '0' || c > '9' || jobs > MaxJobs)
            throw UsageError("--jobs takes a number from 1 to " + std::to_string(MaxJobs) + ": " + *text);
        jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (text->empty() || jobs < 1 || jobs > MaxJobs)
        throw UsageError("--jobs takes a number from 1 to " + std::to_string(MaxJobs) + ": " + *text);
    return static_cast<unsigned>(jobs);
}

TFleetStop::TFleetStop()
{
    StopAsked = 0;
    struct sigaction action {};
    action.sa_handler = AskStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &OldInterrupt);
    ::sigaction(SIGTERM, &action, &OldTerminate);
}

TFleetStop::~TFleetStop()
{
    ::sigaction(SIGINT, &OldInterrupt, nullptr);
    ::sigaction(SIGTERM, &OldTerminate, nullptr);
}

bool FleetStopAsked()
{
    return StopAsked != 0;
}
