/*
 * Splits a list of adapters over worker threads, each with its own TDeviceHttp. The workers claim
 * adapters through a shared atomic counter and store each result at its list position under the
 * run's mutex, and Results returns the stored ones in list order. RunChosen maps a subset back to
 * the caller's indexes by name, and BackUpAdapter is the work done for one adapter in a backup.
 */
#include "fleet/FleetRun.h"

#include "compare/ChangedSettings.h"
#include "config/Sipura.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "files/DescriptorLimit.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <thread>

namespace {

// The most descriptors one adapter's work holds at once: its connection,
// the folder's lock, the entry read, the new entry and page written, the
// folders synced.
constexpr unsigned DescriptorsPerAdapter = 8;

} // namespace

std::string ChangeText(const TFleetResult& result)
{
    if (!result.Ok)
        return {};
    if (result.New)
        return "new";
    if (result.Changed == 0)
        return "unchanged";
    return Counted(result.Changed, "setting") + " changed";
}

// Jobs is at least 1. Done and Asked hold one slot per adapter, and Asked stays false until that
// adapter's result is stored.
TFleetRun::TFleetRun(std::vector<TAdapterLine> adapters, unsigned jobs)
    : Adapters(std::move(adapters)), Jobs(std::max(jobs, 1u)), Done(Adapters.size()), Asked(Adapters.size(), false)
{
}

void TFleetRun::Run(const TWork& work, const TStarted& started, const TDone& done,
                    const std::function<bool()>& stopAsked)
{
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        TDeviceHttp http;
        for (;;) {
            // StopWanted is shared: once one worker sees a stop, every worker returns before
            // claiming another adapter, while adapters already started run to their end.
            if (StopWanted || (stopAsked && stopAsked())) {
                StopWanted = true;
                return;
            }
            // The atomic post-increment hands each position to exactly one worker; a claim past
            // the end ends that worker.
            const std::size_t order = next++;
            if (order >= Adapters.size())
                return;
            const TAdapterLine& adapter = Adapters[order];
            if (started)
                started(order, adapter);
            TFleetResult result;
            try {
                result = work(http, adapter);
            } catch (const std::exception& e) {
                result = {};
                result.Error = Printable(e.what());
            }
            result.Order = order;
            result.Adapter = adapter;
            // A failure always carries text, and it reads "failed" when the work gave none.
            if (!result.Ok && result.Error.empty())
                result.Error = "failed";
            {
                // The result is stored under the lock, while `done` runs outside it on the
                // worker's thread.
                std::lock_guard<std::mutex> hold(Lock);
                Done[order] = result;
                Asked[order] = true;
            }
            if (done)
                done(result);
        }
    };
    // Within the descriptors the process may open: an adapter failed for
    // want of one would be no fault of the adapter.
    const std::size_t threads = std::min<std::size_t>(JobsWithinDescriptors(Jobs, DescriptorsPerAdapter), Adapters.size());
    // With 10 jobs and 3 adapters this gives 3 threads. With one thread or none the work runs on
    // the calling thread, and an empty list returns at once.
    if (threads <= 1) {
        worker();
        return;
    }
    // Each jthread joins when the vector leaves scope, so Run returns only after every worker has
    // ended.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < threads; ++i)
        workers.emplace_back(worker);
}

std::vector<TFleetResult> TFleetRun::Results() const
{
    std::lock_guard<std::mutex> hold(Lock);
    std::vector<TFleetResult> results;
    for (std::size_t i = 0; i < Done.size(); ++i)
        if (Asked[i])
            results.push_back(Done[i]);
    return results;
}

void RunChosen(std::vector<TAdapterLine> adapters, const std::vector<std::size_t>& chosen, unsigned jobs,
               const TChosenStep& step, const std::function<void(std::size_t index)>& started,
               const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked)
{
    // adapters[k] pairs with chosen[k]. A name listed twice maps to its first index, and at()
    // throws for a name not in the map.
    std::unordered_map<std::string, std::size_t> byName;
    for (std::size_t k = 0; k < chosen.size(); ++k)
        byName.emplace(adapters[k].Name, chosen[k]);
    TFleetRun run(std::move(adapters), jobs);
    run.Run([&](TDeviceHttp& http, const TAdapterLine& line) { return step(http, byName.at(line.Name)); },
            [&](std::size_t, const TAdapterLine& line) {
                if (started)
                    started(byName.at(line.Name));
            },
            [&](const TFleetResult& result) {
                if (done)
                    done(byName.at(result.Adapter.Name));
            },
            stopAsked);
}

// Saved counts every Ok result, with New and Changed as parts of it. `total` comes from the
// caller, because the results hold only adapters that were asked.
TFleetCounts CountResults(const std::vector<TFleetResult>& results, std::size_t total)
{
    TFleetCounts counts;
    counts.Total = total;
    for (const auto& result : results) {
        if (!result.Ok) {
            ++counts.Failed;
            continue;
        }
        ++counts.Saved;
        if (result.New)
            ++counts.New;
        else if (result.Changed > 0)
            ++counts.Changed;
    }
    return counts;
}

std::string BackupSummary(const TFleetCounts& counts, bool stopped, const std::string& folder)
{
    // The parts for new, failed, not asked and unreadable appear only when they are non-zero.
    std::string line = (stopped ? "Stopped: backed up " : "Backed up ") + std::to_string(counts.Saved) + " of "
                       + Counted(counts.Total, "adapter") + (folder.empty() ? "" : " into " + Printable(folder)) + "; "
                       + std::to_string(counts.Changed) + " changed";
    if (counts.New > 0)
        line += "; " + std::to_string(counts.New) + " new";
    if (counts.Failed > 0)
        line += "; " + std::to_string(counts.Failed) + " failed";
    // Only a stop leaves adapters not asked.
    if (counts.NotAsked() > 0)
        line += "; " + std::to_string(counts.NotAsked()) + " not asked";
    if (counts.Unreadable > 0)
        line += "; " + Counted(counts.Unreadable, "line") + " unreadable";
    return line;
}

TFleetResult BackUpAdapter(TDeviceHttp& http, const TAdapterLine& adapter, const std::string& folder,
                           const std::string& defaultPage)
{
    TFleetResult result;
    result.Adapter = adapter;
    TSipura config;
    // A page without settings (an empty one too) fails as the exchange
    // would: a backup that stores nothing has to say so.
    const std::string pagePath = AdapterPage(adapter, defaultPage);
    ReadPageSettings(config, http.Fetch(adapter.Address, pagePath));
    const TStateSource source = TStateSource::Now(TKeptCause::Backup, adapter.Address);
    result.Inventory = ReadInventory(config.Data);
    // The page's MAC fills in for a list line that gave none.
    if (result.Adapter.Mac.empty())
        result.Adapter.Mac = result.Inventory.Mac;
    result.VoiceNote = VoicePageNote(config.Data, pagePath);
    // The raw page goes to the versions store compressed and, when settings changed, to
    // SettingChanges as text; Data is cleared before the entry text is made.
    std::string page = CompressPage(config.Data);
    std::string pageText = std::move(config.Data);
    config.Data.clear();
    const std::string content = config.SaveToText();
    result.Settings = config.Values.Count();

    // What changed is counted against the entry as it is now: an entry
    // that is missing or empty holds nothing, and a malformed one counts
    // every setting as changed.
    const TEntryPaths paths = EntryPathsOf(folder, adapter.Name);
    std::string before;
    // A missing entry reads as empty, and the adapter counts as new; an entry that exists but
    // can't be read rethrows and fails the adapter.
    try {
        before = ReadWholeFile(paths.Entry);
    } catch (const std::exception&) {
        struct stat status {};
        if (::lstat(paths.Entry.c_str(), &status) == 0)
            throw;
    }
    result.New = before.empty();
    if (!result.New) {
        try {
            // When the old entry can't be compared, every setting counts as changed and no change
            // list is built.
            result.Changed = CountChangedSettings(before, content);
            if (result.Changed > 0)
                result.Changes = SettingChanges(before, content, std::move(pageText));
        } catch (const std::exception&) {
            result.Changed = result.Settings;
        }
    }
    // The kept source takes the MAC shown on the page, not the list's.
    TStateSource kept = source;
    kept.Mac = result.Inventory.Mac;
    // Ok is set only once Replace returns; any throw before it reaches Run's catch and fails the
    // adapter.
    result.Before = TEntryVersions(paths.Folder).Replace(paths.File, content, std::move(page), kept);
    result.Ok = true;
    return result;
}
