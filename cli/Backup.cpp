// backup: every adapter of a device list fetched into its entry in a
// folder, a few at a time. The list is read twice, once to check every line
// and count them and once to hand the adapters to the workers, so that
// memory stays the same however long the list is.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "device/DeviceHttp.h"
#include "DeviceList.h"
#include "Entries.h"
#include "FleetRun.h"
#include "store/EntryVersions.h"
#include "Terminal.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// How often waiting threads look whether a stop was asked.
constexpr auto StopCheck = std::chrono::milliseconds(100);

// Creates the folder of the entries when it is missing, readable by the
// owner alone as the entries are.
void MakeFolder(const std::string& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            throw TCliError(ExitLocal, "Cannot create folder " + folder + ": a file of that name exists");
        return;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw TCliError(ExitLocal, "Cannot create folder " + folder + ": " + std::strerror(errno));
}

// The adapters waiting for a worker; holds at most a few, so the reader
// waits for the workers rather than reading the list ahead.
class TWorkQueue {
public:
    explicit TWorkQueue(std::size_t room) : Room(room) {}

    // False, and nothing put, once a stop is asked.
    bool Put(TDeviceLine device)
    {
        std::unique_lock<std::mutex> hold(Lock);
        while (Waiting.size() >= Room && !FleetStopAsked())
            HasRoom.wait_for(hold, StopCheck);
        if (FleetStopAsked())
            return false;
        Waiting.push_back(std::move(device));
        HasWork.notify_one();
        return true;
    }

    void Close()
    {
        std::lock_guard<std::mutex> hold(Lock);
        Closed = true;
        HasWork.notify_all();
    }

    // The next adapter; none once the queue is closed and empty, or a stop
    // is asked.
    std::optional<TDeviceLine> Take()
    {
        std::unique_lock<std::mutex> hold(Lock);
        while (Waiting.empty() && !Closed && !FleetStopAsked())
            HasWork.wait_for(hold, StopCheck);
        if (Waiting.empty() || FleetStopAsked())
            return std::nullopt;
        TDeviceLine device = std::move(Waiting.front());
        Waiting.pop_front();
        HasRoom.notify_one();
        return device;
    }

private:
    std::mutex Lock;
    std::condition_variable HasRoom, HasWork;
    std::deque<TDeviceLine> Waiting;
    std::size_t Room;
    bool Closed = false;
};

// Fetches one adapter into its entry with the worker's exchange object;
// the line that reports it. Cookies and the credentials in use are kept by
// host and port, so no adapter's cookies or password reach another.
std::pair<bool, std::string> BackUp(TDeviceHttp& http, const TDeviceLine& device, const std::string& folder,
                                    const TCredentialSource& credentials, const std::string& pagePath)
{
    const TAdapterPlace adapter{device.Address, device.PagePath.empty() ? pagePath : device.PagePath};
    const std::string who = Printable(device.Name) + " " + Printable(device.Address);
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(device.Address, notes));
    std::pair<bool, std::string> result;
    try {
        std::size_t settings = FetchIntoEntry(http, adapter, folder, device.Name);
        result = {true, "ok      " + who + ": Sipura configuration copied to " + Printable(device.Name) + " ("
                            + std::to_string(settings) + " settings)"};
    } catch (const DeviceError& e) {
        result = {false, "FAILED  " + who + ": " + ExchangeFailure("Unable to get configuration from Sipura", e, notes)};
    } catch (const std::exception& e) {
        result = {false, "FAILED  " + who + ": " + Printable(e.what())};
    }
    // The provider speaks of this adapter's notes only.
    UseLogin(http, nullptr);
    return result;
}

} // namespace

int RunBackup(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--allow-basic"}, {"--list", "--dir", "--jobs", "--page", "--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(BackupHelp);
    const char* usage = "dovrani-cli backup --list DEVICES --dir DIR [--jobs N] [--page PATH] [--password-file FILE]";
    arguments.Operands(0, usage);
    auto list = arguments.Value("--list");
    auto folder = arguments.Value("--dir");
    if (!list || !folder || list->empty() || folder->empty())
        throw UsageError(std::string("--list and --dir are needed\nusage: ") + usage);
    const unsigned jobs = FleetJobsOption(arguments);
    // Checked here; each adapter's own PAGE, where its line has one, wins.
    const std::string pagePath = PagePathOption(arguments.Value("--page"));
    TCredentialSource credentials = CredentialsFrom(arguments);

    // Every line is checked before any adapter is asked; two adapters
    // written into one entry would lose one of them.
    std::size_t total = 0;
    {
        TDeviceListReader reader(*list);
        TNamesSeen names(*list);
        for (TDeviceLine device; reader.Next(device);) {
            names.Add(device);
            ++total;
        }
        names.Check();
    }
    MakeFolder(*folder);
    TEntryVersions(*folder).RemoveLeftovers();

    std::atomic<std::size_t> failed{0}, finished{0};
    TFleetStop stopOnSignal;
    {
        TProgress progress(total);
        TWorkQueue queue(jobs);
        std::vector<std::jthread> workers;
        const unsigned started = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(total, 1)));
        for (unsigned i = 0; i < started; ++i)
            workers.emplace_back([&] {
                TDeviceHttp http;
                while (auto device = queue.Take()) {
                    auto [ok, line] = BackUp(http, *device, *folder, credentials, pagePath);
                    if (!ok)
                        ++failed;
                    ++finished;
                    progress.Done(device->Order, line, !ok);
                }
            });
        // Closes the queue however reading ends, so the workers finish.
        struct TCloser {
            TWorkQueue& Queue;
            ~TCloser() { Queue.Close(); }
        } closer{queue};
        TDeviceListReader reader(*list);
        std::size_t order = 0;
        for (TDeviceLine device; reader.Next(device);) {
            device.Order = order++;
            if (!queue.Put(device))
                break;
        }
    }
    if (FleetStopAsked()) {
        std::cout << "Stopped: backed up " << finished - failed << " of " << total << " adapters into " << Printable(*folder)
                  << "; " << failed << " failed, " << total - finished << " not asked" << std::endl;
        return ExitRefused;
    }
    std::cout << "Backed up " << total - failed << " of " << total << " adapter" << (total == 1 ? "" : "s") << " into "
              << Printable(*folder);
    if (failed > 0)
        std::cout << "; " << failed << " failed";
    std::cout << std::endl;
    return failed > 0 ? ExitFailed : ExitOk;
}
