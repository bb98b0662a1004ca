// The run over many adapters: each adapter of a list handed to one of a few
// worker threads, each worker with its own exchange object (so no adapter's
// cookies or login reach another), the results reported as they come and
// kept in list order. A stop starts no more adapters; those under way end
// and are reported. Used by `dovrani-cli backup` and the window's Back Up
// All; the work done for each adapter is the caller's.
#pragma once

#include "fleet/AdapterList.h"
#include "fleet/Inventory.h"
#include "history/StateChanges.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TDeviceHttp;

// What became of one adapter.
struct TFleetResult {
    std::size_t Order = 0;       // place in the list, from 0
    TAdapterLine Adapter;
    bool Ok = false;
    bool New = false;            // its entry did not exist (or was empty) before
    std::size_t Changed = 0;     // settings changed since the entry's last content, when Ok and not New
    std::size_t Settings = 0;    // settings saved
    TAdapterInventory Inventory; // what its page showed; empty where unknown
    std::string VoiceNote;       // where a router's page links its telephone settings; empty otherwise
    std::string Error;           // why it failed, printable; empty when Ok
    std::vector<TChangedValue> Changes;  // the settings changed, when Ok and not New
    std::string Before;          // the version the entry's content before was kept as; empty when none
};

// "unchanged", "1 setting changed", "N settings changed" or "new"; empty
// for a failure.
std::string ChangeText(const TFleetResult& result);

class TFleetRun {
public:
    // Does one adapter's work with the worker's exchange object; a result
    // for every adapter, failures included. An exception that escapes is
    // reported as the adapter's failure.
    using TWork = std::function<TFleetResult(TDeviceHttp& http, const TAdapterLine& adapter)>;
    // Told on the worker's thread when an adapter is started and done.
    using TStarted = std::function<void(std::size_t order, const TAdapterLine& adapter)>;
    using TDone = std::function<void(const TFleetResult& result)>;

    // `jobs` adapters at most at a time (at least one), fewer where the
    // process may not open the descriptors that many need.
    TFleetRun(std::vector<TAdapterLine> adapters, unsigned jobs);
    TFleetRun(const TFleetRun&) = delete;
    TFleetRun& operator=(const TFleetRun&) = delete;

    // Runs the work of every adapter and returns once all are done, or once
    // those under way when a stop was asked are done. `stopAsked`, where
    // given, is asked before each adapter is started, as Stop is.
    void Run(const TWork& work, const TStarted& started = {}, const TDone& done = {},
             const std::function<bool()>& stopAsked = {});

    // Starts no more adapters; safe from any thread.
    void Stop() { StopWanted = true; }
    bool Stopped() const { return StopWanted; }

    std::size_t Total() const { return Adapters.size(); }
    // After Run: the results of the adapters asked, in list order.
    std::vector<TFleetResult> Results() const;

private:
    std::vector<TAdapterLine> Adapters;
    unsigned Jobs;
    std::atomic<bool> StopWanted{false};
    mutable std::mutex Lock;
    std::vector<TFleetResult> Done;  // indexed by order; Adapter.Name empty for an adapter not asked
    std::vector<bool> Asked;
};

// The work of a run over `adapters` (apply's, a firmware wave's): an item
// for each, in list order, with its adapter and the page it is read at
// (AdapterPage).
template <class TItem>
std::vector<TItem> WorkFor(const std::vector<TAdapterLine>& adapters, const std::string& defaultPage)
{
    std::vector<TItem> work(adapters.size());
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        work[i].Adapter = adapters[i];
        work[i].PagePath = AdapterPage(adapters[i], defaultPage);
    }
    return work;
}

// Runs `step` on the items `chosen` of a caller's work (indexes into it,
// each with its adapter in `adapters`, in the same order; the list's names
// are each there once) at most `jobs` at once; `step`, `started` and `done`
// are told an item's index. For the runs of apply and of a firmware wave.
using TChosenStep = std::function<TFleetResult(TDeviceHttp& http, std::size_t index)>;
void RunChosen(std::vector<TAdapterLine> adapters, const std::vector<std::size_t>& chosen, unsigned jobs,
               const TChosenStep& step, const std::function<void(std::size_t index)>& started,
               const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked);

// The counts of a finished run.
struct TFleetCounts {
    std::size_t Total = 0;    // adapters of the list
    std::size_t Saved = 0;    // whose work succeeded
    std::size_t Failed = 0;
    std::size_t Changed = 0;  // saved with changed settings
    std::size_t New = 0;      // saved into new entries
    std::size_t Unreadable = 0;  // lines of the list that name no adapter
    std::size_t NotAsked() const { return Total - Saved - Failed; }
};
TFleetCounts CountResults(const std::vector<TFleetResult>& results, std::size_t total);

// "Backed up K of N adapters[ into FOLDER]; M changed" (+ "; X new",
// "; F failed", "; Y not asked", "; U lines unreadable"), beginning "Stopped: backed up" after a
// stop; " into FOLDER" only where `folder` is given.
std::string BackupSummary(const TFleetCounts& counts, bool stopped, const std::string& folder = {});

// Backs up `adapter` into its entry of `folder`: fetches its page (at its
// own page path, else at `defaultPage`), reads its settings, counts the
// settings changed since the entry's last content (and names them) and
// replaces the entry,
// its old content kept as a version and the page kept beside it. The
// result says what changed and what the page showed. The exchange's
// DeviceError and the store's errors are thrown, the entry left as it was.
TFleetResult BackUpAdapter(TDeviceHttp& http, const TAdapterLine& adapter, const std::string& folder,
                           const std::string& defaultPage);
