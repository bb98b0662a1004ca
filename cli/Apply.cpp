// apply: a few settings, named as a provisioning profile names them, written
// to every adapter of a folder's list. Each adapter is first read and kept
// as its entry, as a backup keeps it, so that the state before the change is
// a version of the entry once the change is made; then the changes are
// shown and asked for once; then each adapter that changes gets one write
// of its own fields with the settings set, is read back, checked and kept
// as its entry again.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Compare.h"
#include "compare/NamedWrite.h"
#include "device/DeviceHttp.h"
#include "device/PostTarget.h"
#include "Entries.h"
#include "FleetRun.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"
#include "Terminal.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

namespace {

// How long an adapter that restarts after the write may take to answer.
constexpr auto ReadBackLimit = std::chrono::seconds(30);
constexpr auto ReadBackPause = std::chrono::milliseconds(500);

enum class TOutcome { NotAsked, Failed, Unchanged, Changed, DidNotTake };

struct TAdapterWork {
    TFleetAdapter Adapter;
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
    const TFleetAdapter& adapter = work.Adapter;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(adapter.Place.Address, notes));
    try {
        TSipura config;
        FetchConfiguration(http, adapter.Place, config);
        const TPageDetails details = ReadPageDetails(config.Data);
        work.PostUrl = PostUrl(adapter.Place.Address, adapter.Place.PagePath, config.Data);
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
    const auto deadline = std::chrono::steady_clock::now() + ReadBackLimit;
    for (;;) {
        try {
            TSipura config;
            FetchConfiguration(http, place, config);
            return config;
        } catch (const DeviceError&) {
            if (std::chrono::steady_clock::now() + ReadBackPause >= deadline || FleetStopAsked())
                throw;
        }
        std::this_thread::sleep_for(ReadBackPause);
    }
}

// Writes the adapter's fields with the settings set, reads it back, keeps
// the page read back as its entry and checks each changed setting.
void WriteAndCheck(TDeviceHttp& http, TAdapterWork& work, const std::string& folder,
                   const TCredentialSource& credentials)
{
    const TFleetAdapter& adapter = work.Adapter;
    const TNamedWrite& plan = *work.Plan;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(adapter.Place.Address, notes));
    work.Outcome = TOutcome::Failed;
    const char* step = "Unable to save configuration to Sipura";
    try {
        TSipura posted;
        posted.Values = plan.Fields;
        http.SendTo(adapter.Place.Address, work.PostUrl, posted.BuildPostData());
        step = "Written, but the adapter's configuration could not be read back";
        TSipura readBack = ReadBack(http, adapter.Place);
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

} // namespace

int RunApply(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes", "--allow-basic"}, {"--dir", "--jobs", "--page", "--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(ApplyHelp);
    const char* usage =
        "dovrani-cli apply PROFILE [NAME...] [--dir DIR] [--yes] [--jobs N] [--page PATH] [--password-file FILE]";
    const auto& operands = arguments.OperandsFrom(1, usage);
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
    std::vector<TAdapterWork> work;
    for (TFleetAdapter& adapter :
         FleetAdapters(folder, {operands.begin() + 1, operands.end()}, pagePath))
        work.emplace_back().Adapter = std::move(adapter);
    TCredentialSource credentials = CredentialsFrom(arguments);
    TEntryVersions(folder).RemoveLeftovers();
    TFleetStop stopOnSignal;

    // Read and match every adapter; the lines are the preview.
    {
        TProgress progress(work.size());
        RunOnFleet(work.size(), jobs, [&](TDeviceHttp& http, std::size_t i) {
            ReadAndMatch(http, work[i], folder, settings, credentials);
            progress.Done(i, PreviewLines(work[i]), work[i].Outcome == TOutcome::Failed);
        });
    }
    std::size_t toChange = 0;
    for (const auto& adapter : work)
        toChange += adapter.Plan && !adapter.Plan->Changes.empty();
    if (FleetStopAsked()) {
        std::cout << "Stopped before writing: nothing was written" << std::endl;
        return ExitRefused;
    }
    if (ask && toChange > 0
        && !AskYesNo("Write these changes to " + std::to_string(toChange) + " adapter" + (toChange == 1 ? "" : "s")))
        throw TCliError(ExitRefused, "not applied: not confirmed");

    // Write those that change.
    std::vector<std::size_t> writes;
    for (std::size_t i = 0; i < work.size(); ++i)
        if (work[i].Plan && !work[i].Plan->Changes.empty())
            writes.push_back(i);
    {
        TProgress progress(writes.size());
        RunOnFleet(writes.size(), jobs, [&](TDeviceHttp& http, std::size_t i) {
            TAdapterWork& adapter = work[writes[i]];
            WriteAndCheck(http, adapter, folder, credentials);
            progress.Done(i, Who(adapter) + adapter.Line, adapter.Outcome != TOutcome::Changed);
        });
    }

    std::size_t changed = 0, unchanged = 0, failed = 0, notAsked = 0;
    for (const auto& adapter : work) {
        switch (adapter.Outcome) {
        case TOutcome::Changed: ++changed; break;
        case TOutcome::Unchanged: ++unchanged; break;
        case TOutcome::NotAsked: ++notAsked; break;
        default: ++failed; break;
        }
        if (adapter.Outcome == TOutcome::Unchanged || adapter.Outcome == TOutcome::Failed) {
            // Reported here: nothing was written to them.
            if (!adapter.Plan || adapter.Plan->Changes.empty())
                std::cout << Who(adapter) << adapter.Line << "\n";
        }
    }
    std::cout << (FleetStopAsked() ? "Stopped: changed " : "Changed ") << changed << " of " << work.size()
              << " adapters; " << unchanged << " unchanged; " << failed << " failed";
    if (notAsked > 0)
        std::cout << "; " << notAsked << " not written";
    std::cout << std::endl;
    if (FleetStopAsked())
        return ExitRefused;
    return failed == 0 ? ExitOk : ExitFailed;
}
