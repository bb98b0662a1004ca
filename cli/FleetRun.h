// What the commands over many adapters share: the adapters of a folder's
// "Adapters.list", how many run at once, the stop that Ctrl-C asks for,
// and the run itself.
#pragma once

#include "Entries.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TArguments;
class TDeviceHttp;

// The "--jobs" option: 8 when not given, a usage error unless 1 to 256.
unsigned FleetJobsOption(const TArguments& arguments);

struct TFleetAdapter {
    std::string Name;     // its entry
    TAdapterPlace Place;  // its address and page
};

// The adapters of the list "Adapters.list" in `folder`, in list order, or
// only those `names` names (in list order); `pagePath` where a line gives
// no page. A usage error for a malformed list, an entry listed twice or a
// name the list lacks; a local error when there is no list.
std::vector<TFleetAdapter> FleetAdapters(const std::string& folder, const std::vector<std::string>& names,
                                         const std::string& pagePath);

// While it lives, SIGINT and SIGTERM ask the run to stop: no adapter is
// started after it; a second signal ends the program at once.
class TFleetStop {
public:
    TFleetStop();
    ~TFleetStop();
    TFleetStop(const TFleetStop&) = delete;
    TFleetStop& operator=(const TFleetStop&) = delete;
};

bool FleetStopAsked();

// Calls `work` for each of `count` adapters by place, at most `jobs` at
// once, each thread with its own exchange; none is started once a stop is
// asked. Returns when every one started has finished.
void RunOnFleet(std::size_t count, unsigned jobs, const std::function<void(TDeviceHttp&, std::size_t)>& work);
