/*
 * Reads the --jobs bound for fleet commands, and reports whether the signal-set StopAsked flag is
 * nonzero.
 */
#include "RunStop.h"

#include "Arguments.h"

namespace {

constexpr unsigned DefaultJobs = 8;
constexpr unsigned MaxJobs = 256;

} // namespace

unsigned FleetJobsOption(const TArguments& arguments)
{
    return static_cast<unsigned>(arguments.Number("--jobs", DefaultJobs, 1, MaxJobs));
}

bool FleetStopAsked()
{
    return StopAsked != 0;
}
