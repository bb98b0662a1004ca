/*
 * Gathers what a command over many adapters needs and runs it. FleetJobsOption bounds the thread
 * count, FleetAdapters turns the folder's list into adapters, TFleetStop turns SIGINT and SIGTERM
 * into a flag, and RunOnFleet hands adapter indexes to worker threads. The flag and the saved
 * signal actions are file-level state shared by these functions. A TFleetStop should live around
 * RunOnFleet, because workers read the flag before taking each next index.
 */
#include "FleetRun.h"

#include "Arguments.h"
#include "CliError.h"
#include "DeviceList.h"
#include "device/DeviceHttp.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <set>
#include <thread>

namespace {

constexpr unsigned DefaultJobs = 8;
constexpr unsigned MaxJobs = 256;
constexpr const char* ListFile = "Adapters.list";

// Written only by AskStop and reset by the TFleetStop constructor; sig_atomic_t is the type a
// signal handler may store to.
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
        // Checking jobs > MaxJobs before the next digit is added keeps the value from overflowing:
        // for "99999" the fifth digit sees 9999 and throws. "008" passes as 8.
        if (c < '0' || c > '9' || jobs > MaxJobs)
            throw UsageError("--jobs takes a number from 1 to " + std::to_string(MaxJobs) + ": " + *text);
        jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (text->empty() || jobs < 1 || jobs > MaxJobs)
        throw UsageError("--jobs takes a number from 1 to " + std::to_string(MaxJobs) + ": " + *text);
    return static_cast<unsigned>(jobs);
}

std::vector<TFleetAdapter> FleetAdapters(const std::string& folder, const std::vector<std::string>& names,
                                         const std::string& pagePath)
{
    const std::string list = folder == "." ? ListFile : folder + "/" + ListFile;
    std::set<std::string> asked(names.begin(), names.end()), found;
    std::vector<TFleetAdapter> adapters;
    TDeviceListReader reader(list);
    TNamesSeen seen(list);
    for (TDeviceLine line; reader.Next(line);) {
        // Every line is recorded, even unasked ones, so an entry listed twice is caught whatever
        // names were asked.
        seen.Add(line);
        if (!asked.empty() && asked.count(line.Name) == 0)
            continue;
        found.insert(line.Name);
        adapters.push_back({line.Name, {line.Address, line.PagePath.empty() ? pagePath : line.PagePath}});
    }
    seen.Check();
    for (const auto& name : names)
        if (found.count(name) == 0)
            throw UsageError("no adapter " + name + " in " + list);
    return adapters;
}

TFleetStop::TFleetStop()
{
    StopAsked = 0;
    struct sigaction action {};
    action.sa_handler = AskStop;
    // SA_RESETHAND restores the default action after the first signal, so a second Ctrl-C ends the
    // program.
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

void RunOnFleet(std::size_t count, unsigned jobs, const std::function<void(TDeviceHttp&, std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    // Declared after next, so the jthreads are joined in their destructors before next goes away.
    // That join makes the return wait for all work; with jobs 8 and 3 adapters, 3 threads start.
    std::vector<std::jthread> workers;
    const std::size_t started = std::min<std::size_t>(jobs, count);
    for (std::size_t i = 0; i < started; ++i)
        workers.emplace_back([&] {
            TDeviceHttp http;
            for (std::size_t at; !FleetStopAsked() && (at = next++) < count;)
                work(http, at);
        });
}
