// apply: a few settings, named as a provisioning profile names them, written
// to every adapter of a folder's list. Each adapter is first read and kept
// as its entry, as a backup keeps it, so that the state before the change is
// a version of the entry once the change is made; then the changes are
// shown and asked for once; then each adapter that changes gets one write
// of its own fields with the settings set, is read back, checked and kept
// as its entry again.
#include "AdapterLists.h"
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Compare.h"
#include "compare/NamedWrite.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "device/PostTarget.h"
#include "Entries.h"
#include "fleet/FleetRun.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"
#include "RunStop.h"
#include "Terminal.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <unordered_map>

namespace {

// How long an adapter that restarts after the write may take to answer.
constexpr auto ReadBackLimit = std::chrono::seconds(30);

enum class TOutcome { NotAsked, Failed, Unchanged, Changed, DidNotTake };

struct TAdapterWork {
    TAdapterLine Adapter;
    TAdapterPlace Place;  // its address, and its page's path or the default
    std::optional<TNamedWrite> Plan;  // set once read and matched
    std::string PostUrl;
    TOutcome Outcome = TOutcome::NotAsked;
    std::string Line;  // what is reported of it, after "NAME: "
};

std::string Who(const TAdapterWork& work)
{
    return Printable(work.Adapter.Name) + ": ";
}

// What the preview says of one adapter: a line per setting.
std::string PreviewLines(const TAdapterWork& work)
{
    if (!work.Plan)
        return Who(work) + work.Line;
    std::string lines;
    for (const auto& change : work.Plan->Changes)
        lines += Who(work) + Printable(change.Name) + ": "
            + (change.Masked ? "masked, will be set" : Printable(change.Before) + " -> " + Printable(change.After))
            + "\n";
    for (const auto& name : work.Plan->AlreadySet)
        lines += Who(work) + Printable(name) + ": already as asked\n";
    for (const auto& name : work.Plan->Lacking)
        lines += Who(work) + Printable(name) + ": not on this adapter, skipped\n";
    if (lines.empty())
        return Who(work) + "nothing asked";
    lines.pop_back();  // the progress ends each adapter's lines
    return lines;
}

// Reads the adapter, keeps what it holds as its entry and matches the
// profile's settings on its page.
void ReadAndMatch(TDeviceHttp& http, TAdapterWork& work, const std::string& folder,
                  const std::vector<TProfileSetting>& settings, const TCredentialSource& credentials)
{
    const TAdapterLine& adapter = work.Adapter;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(work.Place.Address, notes));
    try {
        TSipura config;
        FetchConfiguration(http, work.Place, config);
        const TPageDetails details = ReadPageDetails(config.Data);
        work.PostUrl = PostUrl(work.Place.Address, work.Place.PagePath, config.Data);
        KeepAsEntry(config, folder, adapter.Name);
        work.Plan = PlanNamedWrite(config.Values, details, settings);
        if (work.Plan->Changes.empty()) {
            work.Outcome = TOutcome::Unchanged;
            work.Line = "unchanged";
        }
    } catch (const DeviceError& e) {
        work.Outcome = TOutcome::Failed;
        work.Line = "failed: " + ExchangeFailure("Unable to get configuration from Sipura", e, notes);
    } catch (const std::exception& e) {
        work.Plan.reset();
        work.Outcome = TOutcome::Failed;
        work.Line = "failed: " + Printable(e.what());
    }
    UseLogin(http, nullptr);
}

// The adapter's page once it gives one with settings again; the last
// reason it gave none when the time runs out or a stop is asked.
TSipura ReadBack(TDeviceHttp& http, const TAdapterPlace& place)
{
    std::exception_ptr lastFailure;
    std::optional<TSipura> page = ReadBackPage(std::chrono::steady_clock::now() + ReadBackLimit,
                                               ReadBackWays(http, place, lastFailure, FleetStopAsked));
    if (page)
        return std::move(*page);
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    throw DeviceError(NoSettingsReason);
}

// Writes the adapter's fields with the settings set, reads it back, keeps
// the page read back as its entry and checks each changed setting.
void WriteAndCheck(TDeviceHttp& http, TAdapterWork& work, const std::string& folder,
                   const TCredentialSource& credentials)
{
    const TAdapterLine& adapter = work.Adapter;
    const TNamedWrite& plan = *work.Plan;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(work.Place.Address, notes));
    work.Outcome = TOutcome::Failed;
    const char* step = "Unable to save configuration to Sipura";
    try {
        TSipura posted;
        posted.Values = plan.Fields;
        http.SendTo(work.Place.Address, work.PostUrl, posted.BuildPostData());
        step = "Written, but the adapter's configuration could not be read back";
        TSipura readBack = ReadBack(http, work.Place);
        const TNameSet masked = ReadPageDetails(readBack.Data).MaskedNames();
        step = "Written and read back, but not kept as the entry";
        KeepAsEntry(readBack, folder, adapter.Name);
        const TNamedCheck check = CheckNamedWrite(plan, readBack.Values, masked);
        // The state before is now the entry's newest version.
        const auto versions = TEntryVersions(folder).List(adapter.Name + std::string(EntryExtension));
        std::string before;
        if (!versions.empty()) {
            std::string version = versions.front().Name;
            version.resize(version.size() - std::min(version.size(), EntryExtension.size()));
            before = "; before: " + Printable(adapter.Name + "@" + version);
        }
        if (check.DidNotTake.empty()) {
            work.Outcome = TOutcome::Changed;
            const std::size_t count = plan.Changes.size();
            work.Line = "changed " + std::to_string(count) + (count == 1 ? " setting" : " settings") + before;
        } else {
            work.Outcome = TOutcome::DidNotTake;
            work.Line = std::to_string(check.DidNotTake.size()) + " settings did not take (";
            for (std::size_t i = 0; i < check.DidNotTake.size(); ++i) {
                const auto& setting = check.DidNotTake[i];
                work.Line += (i == 0 ? "" : ", ") + Printable(setting.Name) + " is \"" + Printable(setting.Before)
                    + "\", not \"" + Printable(setting.After) + "\"";
            }
            work.Line += ")" + before;
        }
    } catch (const DeviceError& e) {
        work.Line = "failed: " + ExchangeFailure(step, e, notes);
    } catch (const std::exception& e) {
        work.Line = "failed: " + std::string(step) + ": " + Printable(e.what());
    }
    UseLogin(http, nullptr);
}

std::vector<TProfileSetting> ReadProfileFile(const std::string& path)
{
    std::string xml;
    try {
        xml = ReadWholeFile(path);
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
    try {
        return ReadProfile(xml);
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, path + ": " + e.what());
    }
}

// The adapters of the folder's list, or those `names` names, in list
// order; a usage error for a name the list lacks.
std::vector<TAdapterWork> ChosenAdapters(const std::string& folder, const std::vector<std::string>& names,
                                         const std::string& pagePath)
{
    const TAdapterList list = ReadFolderList(folder);
    for (const auto& name : names)
        if (!list.Find(name))
            throw UsageError("no adapter " + name + " in " + AdapterListPath(folder));
    std::vector<TAdapterWork> work;
    for (const TAdapterLine& line : list.Adapters()) {
        if (!names.empty() && std::find(names.begin(), names.end(), line.Name) == names.end())
            continue;
        auto& adapter = work.emplace_back();
        adapter.Adapter = line;
        adapter.Place = {line.Address, line.PagePath.empty() ? pagePath : line.PagePath};
    }
    return work;
}

// Runs `step` on each adapter of `chosen` (indexes into `work`), at most
// `jobs` at once, and prints each one's `line` as it ends, in order.
void RunStep(std::vector<TAdapterWork>& work, const std::vector<std::size_t>& chosen, unsigned jobs,
             const std::function<void(TDeviceHttp&, TAdapterWork&)>& step,
             const std::function<std::string(const TAdapterWork&)>& line)
{
    std::vector<TAdapterLine> adapters;
    std::unordered_map<std::string, std::size_t> byName;  // entry names are the list's own, each once
    for (std::size_t i : chosen) {
        adapters.push_back(work[i].Adapter);
        byName.emplace(work[i].Adapter.Name, i);
    }
    TProgress progress(adapters.size());
    TFleetRun run(std::move(adapters), jobs);
    run.Run(
        [&](TDeviceHttp& http, const TAdapterLine& adapter) {
            TAdapterWork& item = work[byName.at(adapter.Name)];
            step(http, item);
            TFleetResult result;
            result.Ok = item.Outcome != TOutcome::Failed && item.Outcome != TOutcome::DidNotTake;
            result.Error = item.Line;
            return result;
        },
        {},
        [&](const TFleetResult& result) {
            progress.Done(result.Order, line(work[byName.at(result.Adapter.Name)]), !result.Ok);
        },
        FleetStopAsked);
}

} // namespace

int RunApply(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes", "--allow-basic"}, {"--dir", "--jobs", "--page", "--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(ApplyHelp);
    const char* usage =
        "dovrani-cli apply PROFILE [NAME...] [--dir DIR] [--yes] [--jobs N] [--page PATH] [--password-file FILE]";
    const auto& operands = arguments.AllOperands();
    if (operands.empty())
        throw UsageError(std::string("missing operand\nusage: ") + usage);
    const std::string folder = arguments.Value("--dir").value_or(".");
    if (folder.empty())
        throw UsageError(std::string("--dir needs a folder\nusage: ") + usage);
    const unsigned jobs = FleetJobsOption(arguments);
    const std::string pagePath = PagePathOption(arguments.Value("--page"));
    const bool ask = !arguments.Has("--yes");
    // Nothing is read or sent unless the question can be asked.
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused,
                        "not applied: there is no terminal to ask on; add --yes to apply without asking");

    const std::vector<TProfileSetting> settings = ReadProfileFile(operands[0]);
    std::vector<TAdapterWork> work = ChosenAdapters(folder, {operands.begin() + 1, operands.end()}, pagePath);
    TCredentialSource credentials = CredentialsFrom(arguments);
    TEntryVersions(folder).RemoveLeftovers();
    TFleetStop stopOnSignal;

    // Read and match every adapter; their lines are the preview.
    std::vector<std::size_t> all(work.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    RunStep(
        work, all, jobs,
        [&](TDeviceHttp& http, TAdapterWork& adapter) { ReadAndMatch(http, adapter, folder, settings, credentials); },
        PreviewLines);
    if (FleetStopAsked()) {
        std::cout << "Stopped before writing: nothing was written" << std::endl;
        return ExitRefused;
    }
    std::vector<std::size_t> writes;
    for (std::size_t i = 0; i < work.size(); ++i)
        if (work[i].Plan && !work[i].Plan->Changes.empty())
            writes.push_back(i);
    if (ask && !writes.empty()
        && !AskYesNo("Write these changes to " + std::to_string(writes.size()) + " adapter"
                     + (writes.size() == 1 ? "" : "s")))
        throw TCliError(ExitRefused, "not applied: not confirmed");

    // Write those that change.
    RunStep(
        work, writes, jobs,
        [&](TDeviceHttp& http, TAdapterWork& adapter) { WriteAndCheck(http, adapter, folder, credentials); },
        [](const TAdapterWork& adapter) { return Who(adapter) + adapter.Line; });

    std::size_t changed = 0, unchanged = 0, failed = 0, notWritten = 0;
    for (const auto& adapter : work) {
        switch (adapter.Outcome) {
        case TOutcome::Changed: ++changed; break;
        case TOutcome::Unchanged: ++unchanged; break;
        case TOutcome::NotAsked: ++notWritten; break;
        default: ++failed; break;
        }
        // Those nothing was written to are reported here.
        if (!adapter.Plan || adapter.Plan->Changes.empty())
            std::cout << Who(adapter) << adapter.Line << "\n";
    }
    const bool stopped = FleetStopAsked();
    std::cout << (stopped ? "Stopped: changed " : "Changed ") << changed << " of " << work.size() << " adapters; "
              << unchanged << " unchanged; " << failed << " failed";
    if (notWritten > 0)
        std::cout << "; " << notWritten << " not written";
    std::cout << std::endl;
    if (stopped)
        return ExitRefused;
    return failed == 0 ? ExitOk : ExitFailed;
}
