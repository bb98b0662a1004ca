// apply: a few settings, named as a provisioning profile names them, written
// to every adapter of a folder's list. Each adapter is first read and kept
// as its entry, as a backup keeps it; then the changes are shown (a setting
// no adapter has stops the run there) and asked for once; then each adapter
// that changes is read again, gets one write of its own fields as read then
// with the settings set, is read back, checked and kept as its entry again,
// its state just before the write a version of the entry.
#include "AdapterLists.h"
#include "HistoryStep.h"
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "Entries.h"
#include "fleet/ApplyPreview.h"
#include "fleet/EntryRename.h"
#include "fleet/ProfileApply.h"
#include "store/EntryVersions.h"
#include "RunStop.h"
#include "Terminal.h"
#include "text/Counted.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>

namespace {

// How long an adapter that restarts after the write may take to answer.
constexpr auto ReadBackLimit = std::chrono::seconds(30);

// Runs `step` on the adapters `chosen` with each one's login, and prints
// each one's `line` as it ends, in order (with no `line`, only the progress
// shows).
void RunStep(std::vector<TApplyAdapter>& work, const std::vector<std::size_t>& chosen, unsigned jobs,
             const TCredentialSource& credentials,
             const std::function<void(TDeviceHttp&, TApplyAdapter&, const TApplyFailureText&)>& step,
             const std::function<std::string(const TApplyAdapter&)>& line)
{
    std::vector<std::size_t> order(work.size());
    for (std::size_t i = 0; i < chosen.size(); ++i)
        order[chosen[i]] = i;
    TProgress progress(chosen.size());
    RunApplyStep(
        work, chosen, jobs,
        [&](TDeviceHttp& http, TApplyAdapter& adapter) {
            TLoginNotes notes;
            UseLogin(http, credentials.Provider(adapter.Adapter.Address, notes));
            step(http, adapter, [&notes](const std::string& text, const DeviceError& e) {
                return ExchangeFailure(text, e, notes);
            });
            UseLogin(http, nullptr);
        },
        {},
        [&](std::size_t index) {
            if (line)
                progress.Done(order[index], line(work[index]), !work[index].Ok());
            else
                progress.Done(!work[index].Ok());
        },
        FleetStopAsked);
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
        throw TCliError(ExitLocal, Printable(path) + ": " + Printable(e.what()));
    }
}

} // namespace

int RunApply(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes", "--dry-run", "--strict", "--allow-basic", NoPushOption},
                         {"--dir", "--jobs", "--page", "--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(ApplyHelp);
    const char* usage = "dovrani-cli apply PROFILE [NAME...] [--dir DIR] [--yes] [--dry-run] [--strict] [--jobs N] "
                        "[--page PATH] [--password-file FILE]";
    const auto& operands = arguments.AllOperands();
    if (operands.empty())
        throw UsageError(std::string("missing operand\nusage: ") + usage);
    const std::string folder = arguments.Value("--dir").value_or(".");
    if (folder.empty())
        throw UsageError(std::string("--dir needs a folder\nusage: ") + usage);
    const unsigned jobs = FleetJobsOption(arguments);
    const std::string pagePath = PagePathOption(arguments.Value("--page"));
    const bool dryRun = arguments.Has("--dry-run");
    const bool ask = !arguments.Has("--yes") && !dryRun;
    // Nothing is read or sent unless the question can be asked.
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused, "not applied: there is no terminal to ask on; add --yes to apply without "
                                     "asking, or --dry-run to see what it would change");

    const std::vector<TProfileSetting> settings = ReadProfileFile(operands[0]);
    std::vector<TApplyAdapter> work =
        WorkFor<TApplyAdapter>(ChosenAdapters(folder, {operands.begin() + 1, operands.end()}), pagePath);
    TCredentialSource credentials = CredentialsFrom(arguments);
    RecoverFolder(folder);
    // The states read and written are committed as the command ends.
    THistoryStep history(folder, {"Apply " + operands[0], work.size()}, arguments);
    TFleetStop stopOnSignal;

    // Read and match every adapter; the preview follows once all are read.
    std::vector<std::size_t> all(work.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    RunStep(
        work, all, jobs, credentials,
        [&](TDeviceHttp& http, TApplyAdapter& adapter, const TApplyFailureText& failure) {
            ReadForApply(http, adapter, folder, settings, failure);
        },
        {});
    const bool stoppedReading = FleetStopAsked();
    const std::vector<TMissingSetting> missing = MissingSettings(work);
    const std::vector<std::string> namedOnce = MissingNames(missing);
    std::cout << ApplyPreviewSummary(CountApply(work), stoppedReading, missing.size()) << "\n";
    for (const auto& setting : missing)
        std::cout << MissingSettingLine(setting) << "\n";
    for (const auto& adapter : work)
        std::cout << ApplyPreviewLines(adapter, namedOnce) << "\n";
    std::cout.flush();
    if (stoppedReading) {
        std::cout << "Stopped before writing: nothing was written" << std::endl;
        return ExitRefused;
    }
    // A setting no adapter has is a mistake in the profile, not a skip.
    if (!missing.empty())
        throw TCliError(ExitUsage, "not applied: no adapter has " + Counted(missing.size(), "setting")
                                       + " of the profile");
    if (arguments.Has("--strict") && AnySkipped(work))
        throw TCliError(ExitRefused, "not applied: --strict, and some adapters lack a setting of the profile");
    if (dryRun)
        return CountApply(work).Failed == 0 ? ExitOk : ExitFailed;
    const std::vector<std::size_t> writes = AdaptersToWrite(work);
    if (ask && !writes.empty()
        && !AskYesNo("Write these changes to " + Counted(writes.size(), "adapter")))
        throw TCliError(ExitRefused, "not applied: not confirmed");

    // Write those that change, each read again first.
    RunStep(
        work, writes, jobs, credentials,
        [&](TDeviceHttp& http, TApplyAdapter& adapter, const TApplyFailureText& failure) {
            WriteForApply(http, adapter, folder, settings, failure, ReadBackLimit, FleetStopAsked);
        },
        [](const TApplyAdapter& adapter) { return Printable(adapter.Adapter.Name) + ": " + adapter.Line; });

    // Those nothing was to be written to, and those a stop left unwritten,
    // are reported here.
    for (std::size_t i = 0; i < work.size(); ++i) {
        const bool toWrite = std::find(writes.begin(), writes.end(), i) != writes.end();
        if (toWrite && work[i].State == TApplyState::Planned)
            std::cout << Printable(work[i].Adapter.Name) << ": not written\n";
        else if (!toWrite)
            std::cout << Printable(work[i].Adapter.Name) << ": "
                      << (work[i].Line.empty() ? "not asked" : work[i].Line) << "\n";
    }
    const bool stopped = FleetStopAsked();
    const TApplyCounts counts = CountApply(work);
    std::cout << ApplySummary(counts, stopped) << std::endl;
    if (stopped)
        return ExitRefused;
    return counts.Failed == 0 ? ExitOk : ExitFailed;
}
