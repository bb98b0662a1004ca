#include "RunStop.h"

#include "Arguments.h"
#include "CliError.h"

namespace {

constexpr unsigned DefaultJobs = 8;
constexpr unsigned MaxJobs = 256;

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

bool FleetStopAsked()
{
    return StopAsked != 0;
}
