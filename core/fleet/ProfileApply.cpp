#include "fleet/ProfileApply.h"

#include "compare/PageDetails.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "device/PostTarget.h"
#include "fleet/AdapterReads.h"
#include "fleet/FleetRun.h"
#include "store/EntryVersions.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::string Who(const TApplyAdapter& adapter)
{
    return Printable(adapter.Adapter.Name) + ": ";
}

// The adapter's page once it gives one with settings again; the last
// reason it gave none when the time runs out or a stop is asked.
TSipura ReadBack(TDeviceHttp& http, const TApplyAdapter& adapter, std::chrono::seconds limit,
                 const std::function<bool()>& stopAsked)
{
    std::exception_ptr lastFailure;
    std::optional<TSipura> page =
        ReadBackPage(std::chrono::steady_clock::now() + limit,
                     SleepingReadBackWays(http, adapter.Adapter.Address, adapter.PagePath, lastFailure, stopAsked));
    if (page)
        return std::move(*page);
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    throw DeviceError(NoSettingsReason);
}

// "NAME@VERSION" of the entry's newest version; empty when it has none.
std::string NewestVersion(const std::string& folder, const std::string& name)
{
    const auto versions = TEntryVersions(folder).List(name + std::string(EntryExtension));
    if (versions.empty())
        return {};
    std::string version = versions.front().Name;
    version.resize(version.size() - std::min(version.size(), EntryExtension.size()));
    return name + "@" + version;
}

std::string DidNotTakeLine(const TNamedCheck& check)
{
    std::string line = std::to_string(check.DidNotTake.size()) + " settings did not take (";
    for (std::size_t i = 0; i < check.DidNotTake.size(); ++i) {
        const auto& setting = check.DidNotTake[i];
        line += (i == 0 ? "" : ", ") + Printable(setting.Name) + " is \"" + Printable(setting.Before) + "\", not \""
                + Printable(setting.After) + "\"";
    }
    return line + ")";
}

} // namespace

std::vector<TApplyAdapter> ApplyWork(const std::vector<TAdapterLine>& adapters, const std::string& defaultPage)
{
    std::vector<TApplyAdapter> work;
    work.reserve(adapters.size());
    for (const TAdapterLine& line : adapters) {
        auto& adapter = work.emplace_back();
        adapter.Adapter = line;
        adapter.PagePath = line.PagePath.empty() ? defaultPage : line.PagePath;
    }
    return work;
}

void ReadForApply(TDeviceHttp& http, TApplyAdapter& adapter, const std::string& folder,
                  const std::vector<TProfileSetting>& settings, const TApplyFailureText& failure)
{
    adapter.Plan.reset();
    adapter.State = TApplyState::Failed;
    try {
        TSipura config;
        ReadPageSettings(config, http.Fetch(adapter.Adapter.Address, adapter.PagePath));
        const TPageDetails details = ReadPageDetails(config.Data);
        adapter.PostUrl = PostUrl(adapter.Adapter.Address, adapter.PagePath, config.Data);
        KeepAsEntry(config, folder, adapter.Adapter.Name, TStateSource::Now(TKeptCause::Apply, adapter.Adapter.Address));
        adapter.Plan = PlanNamedWrite(config.Values, details, settings);
        adapter.State = adapter.Plan->Changes.empty() ? TApplyState::Unchanged : TApplyState::Planned;
        adapter.Line = adapter.Plan->Changes.empty() ? "unchanged" : "";
    } catch (const DeviceError& e) {
        adapter.Line = "failed: " + failure("Unable to get configuration from Sipura", e);
    } catch (const std::exception& e) {
        adapter.Plan.reset();
        adapter.Line = "failed: " + Printable(e.what());
    }
}

void WriteForApply(TDeviceHttp& http, TApplyAdapter& adapter, const std::string& folder,
                   const TApplyFailureText& failure, std::chrono::seconds readBackLimit,
                   const std::function<bool()>& stopAsked)
{
    const TNamedWrite& plan = *adapter.Plan;
    adapter.State = TApplyState::Failed;
    const char* step = "Unable to save configuration to Sipura";
    try {
        TSipura posted;
        posted.Values = plan.Fields;
        http.SendTo(adapter.Adapter.Address, adapter.PostUrl, posted.BuildPostData());
        step = "Written, but the adapter's configuration could not be read back";
        TSipura readBack = ReadBack(http, adapter, readBackLimit, stopAsked);
        const TNameSet masked = ReadPageDetails(readBack.Data).MaskedNames();
        step = "Written and read back, but not kept as the entry";
        KeepAsEntry(readBack, folder, adapter.Adapter.Name,
                    TStateSource::Now(TKeptCause::ReadBack, adapter.Adapter.Address));
        const TNamedCheck check = CheckNamedWrite(plan, readBack.Values, masked);
        // The state before is now the entry's newest version.
        adapter.BeforeVersion = NewestVersion(folder, adapter.Adapter.Name);
        const std::string before =
            adapter.BeforeVersion.empty() ? "" : "; before: " + Printable(adapter.BeforeVersion);
        if (check.DidNotTake.empty()) {
            adapter.State = TApplyState::Changed;
            adapter.Line = "changed " + Counted(plan.Changes.size(), "setting") + before;
        } else {
            adapter.State = TApplyState::DidNotTake;
            adapter.Line = DidNotTakeLine(check) + before;
        }
    } catch (const DeviceError& e) {
        adapter.Line = "failed: " + failure(step, e);
    } catch (const std::exception& e) {
        adapter.Line = "failed: " + std::string(step) + ": " + Printable(e.what());
    }
}

std::string ApplyPreviewLines(const TApplyAdapter& adapter)
{
    if (!adapter.Plan)
        return Who(adapter) + adapter.Line;
    std::string lines;
    for (const auto& change : adapter.Plan->Changes)
        lines += Who(adapter) + Printable(change.Name) + ": "
                 + (change.Masked ? "masked, will be set" : Printable(change.Before) + " -> " + Printable(change.After))
                 + "\n";
    for (const auto& name : adapter.Plan->AlreadySet)
        lines += Who(adapter) + Printable(name) + ": already as asked\n";
    for (const auto& name : adapter.Plan->Lacking)
        lines += Who(adapter) + Printable(name) + ": not on this adapter, skipped\n";
    if (lines.empty())
        return Who(adapter) + "nothing asked";
    lines.pop_back();
    return lines;
}

std::vector<std::size_t> AdaptersToWrite(const std::vector<TApplyAdapter>& work)
{
    std::vector<std::size_t> writes;
    for (std::size_t i = 0; i < work.size(); ++i)
        if (work[i].State == TApplyState::Planned)
            writes.push_back(i);
    return writes;
}

void RunApplyStep(std::vector<TApplyAdapter>& work, const std::vector<std::size_t>& chosen, unsigned jobs,
                  const TApplyStep& step, const std::function<void(std::size_t index)>& started,
                  const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked)
{
    std::vector<TAdapterLine> adapters;
    std::unordered_map<std::string, std::size_t> byName;  // the list's names are each there once
    for (std::size_t i : chosen) {
        adapters.push_back(work[i].Adapter);
        byName.emplace(work[i].Adapter.Name, i);
    }
    TFleetRun run(std::move(adapters), jobs);
    run.Run(
        [&](TDeviceHttp& http, const TAdapterLine& line) {
            TApplyAdapter& adapter = work[byName.at(line.Name)];
            step(http, adapter);
            TFleetResult result;
            result.Ok = adapter.Ok();
            result.Error = adapter.Line;
            return result;
        },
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

TApplyCounts CountApply(const std::vector<TApplyAdapter>& work)
{
    TApplyCounts counts;
    counts.Total = work.size();
    for (const auto& adapter : work) {
        switch (adapter.State) {
        case TApplyState::Changed: ++counts.Changed; break;
        case TApplyState::Unchanged: ++counts.Unchanged; break;
        case TApplyState::NotAsked: ++counts.NotRead; break;
        case TApplyState::Planned: ++counts.Planned; break;
        case TApplyState::Failed:
        case TApplyState::DidNotTake: ++counts.Failed; break;
        }
    }
    return counts;
}

std::string ApplySummary(const TApplyCounts& counts, bool stopped)
{
    std::string summary = (stopped ? "Stopped: changed " : "Changed ") + std::to_string(counts.Changed) + " of "
                          + std::to_string(counts.Total) + " adapters; " + std::to_string(counts.Unchanged)
                          + " unchanged; " + std::to_string(counts.Failed) + " failed";
    if (counts.NotWritten() > 0)
        summary += "; " + std::to_string(counts.NotWritten()) + " not written";
    return summary;
}
