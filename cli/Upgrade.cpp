// upgrade and reboot: new firmware on the adapters of a folder's list in
// safe waves, and restarts on request. Each adapter to upgrade is read and
// kept as its entry first, the plan shown and asked for once, then a few
// canaries go alone before the rest go a few at a time; each is waited for
// until it shows the new version, and what the firmware changed in its
// settings is reported.
#include "AdapterLists.h"
#include "HistoryStep.h"
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/ResyncPath.h"
#include "Entries.h"
#include "fleet/AdapterRestart.h"
#include "fleet/FirmwareUpgrade.h"
#include "fleet/FleetRun.h"
#include "JsonText.h"
#include "RunStop.h"
#include "store/EntryVersions.h"
#include "Terminal.h"
#include "text/Counted.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>

namespace {

// An empty text is written as JSON null rather than as an empty string.
std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

// Gives the word for the JSON result field. A Planned adapter that carries a reason reads as
// skipped, and Failed breaks out to the return below, so every state yields a word.
const char* ResultWord(const TUpgradeAdapter& adapter)
{
    switch (adapter.State) {
    case TUpgradeState::NotAsked: return "not asked";
    case TUpgradeState::Planned: return adapter.Reason.empty() ? "planned" : "skipped";
    case TUpgradeState::AlreadyAt: return "already";
    case TUpgradeState::Skipped: return "skipped";
    case TUpgradeState::Upgraded: return "upgraded";
    case TUpgradeState::Failed: break;
    }
    return "failed";
}

// One adapter as a JSON object: name, address, result, from, to, reason
// and the settings the firmware changed.
std::string UpgradeJson(const TUpgradeAdapter& adapter, const std::string& version)
{
    // Builds the body of the changes array, comma-separated. Before or after is null when that
    // side holds no value.
    std::string changes;
    for (const auto& change : adapter.Changes)
        changes += std::string(changes.empty() ? "" : ",") + "{\"setting\":" + JsonString(change.Name)
                   + ",\"before\":" + (change.Before ? JsonString(*change.Before) : "null")
                   + ",\"after\":" + (change.After ? JsonString(*change.After) : "null") + "}";
    return "{\"name\":" + JsonString(adapter.Adapter.Name) + ",\"address\":" + JsonString(adapter.Adapter.Address)
           + ",\"result\":" + JsonString(ResultWord(adapter)) + ",\"from\":" + JsonOrNull(adapter.Software)
           + ",\"to\":" + JsonString(version) + ",\"reason\":" + JsonOrNull(adapter.Reason)
           + ",\"changes\":[" + changes + "]}";
}

std::string UpgradeLine(const TUpgradeAdapter& adapter, const std::string& version, bool json)
{
    // With --json this is the whole object; otherwise it is the printable name followed by the
    // shared result text.
    return json ? UpgradeJson(adapter, version) : Printable(adapter.Adapter.Name) + ": " + UpgradeResultText(adapter, version);
}

// Runs `step` over the adapters with each one's login, telling `done` the
// index of each as it ends.
TUpgradeStep WithLogin(const TCredentialSource& credentials,
                       const std::function<void(TDeviceHttp&, TUpgradeAdapter&, const TApplyFailureText&)>& step)
{
    // The lambda holds credentials by reference, so the TCredentialSource must outlive the
    // returned step; `step` is copied in. Each adapter gets a provider for its own address and its
    // own notes, and its failures are worded by ExchangeFailure with those notes.
    return [&credentials, step](TDeviceHttp& http, TUpgradeAdapter& adapter) {
        TLoginNotes notes;
        UseLogin(http, credentials.Provider(adapter.Adapter.Address, notes));
        step(http, adapter, [&notes](const std::string& text, const DeviceError& e) {
            return ExchangeFailure(text, e, notes);
        });
        // Clears the login from the connection once the step has returned.
        UseLogin(http, nullptr);
    };
}

// The folder of --dir; a usage error when it is given empty.
std::string FolderOption(const TArguments& arguments, const char* usage)
{
    // Without --dir the current folder is used; only an explicitly empty value is refused.
    const std::string folder = arguments.Value("--dir").value_or(".");
    if (folder.empty())
        throw UsageError(std::string("--dir needs a folder\nusage: ") + usage);
    return folder;
}

} // namespace

int RunUpgrade(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes", "--dry-run", "--json", "--allow-basic", NoPushOption},
                         {"--to", "--product", "--dir", "--canary", "--jobs", "--wait", "--page", "--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(UpgradeHelp);
    const char* usage = "dovrani-cli upgrade URL --to VERSION [NAME...] [--product PRODUCT] [--dir DIR]\n"
                        "                           [--canary K] [--jobs N] [--wait S] [--dry-run] [--yes] [--json]";
    const auto& operands = arguments.AllOperands();
    if (operands.empty())
        throw UsageError(std::string("missing operand URL\nusage: ") + usage);
    const auto versionOption = arguments.Value("--to");
    if (!versionOption || versionOption->empty())
        throw UsageError(std::string("--to VERSION is needed: the version the image holds\nusage: ") + usage);
    const std::string version = *versionOption;
    std::string upgradePath;
    try {
        // UpgradePath turns the URL operand into the path the adapters are sent. A DeviceError
        // from it becomes a usage error that repeats the operand.
        upgradePath = UpgradePath(operands[0]);
    } catch (const DeviceError& e) {
        throw UsageError(std::string(e.what()) + ": " + operands[0]);
    }
    const std::string folder = FolderOption(arguments, usage);
    const auto product = arguments.Value("--product");
    // --canary may be 0, in which case no adapter goes alone first; --jobs and --wait are at least
    // 1.
    const std::size_t canaries = arguments.Number("--canary", 1, 0, 256);
    const unsigned jobs = static_cast<unsigned>(arguments.Number("--jobs", 4, 1, 256));
    const auto wait = std::chrono::seconds(arguments.Number("--wait", 600, 1, 86400));
    const std::string pagePath = PagePathOption(arguments.Value("--page"));
    const bool dryRun = arguments.Has("--dry-run");
    const bool json = arguments.Has("--json");
    // A dry run sends nothing, so it never asks, and --yes skips the question.
    const bool ask = !arguments.Has("--yes") && !dryRun;
    // Nothing is read or sent unless the question can be asked.
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused,
                        "not upgraded: there is no terminal to ask on; add --yes to upgrade without asking");

    std::vector<TUpgradeAdapter> work =
        WorkFor<TUpgradeAdapter>(ChosenAdapters(folder, {operands.begin() + 1, operands.end()}), pagePath);
    TCredentialSource credentials = CredentialsFrom(arguments);
    // Entry-version leftovers are removed before this run keeps any new state.
    TEntryVersions(folder).RemoveLeftovers();
    // The states read and kept are committed as the command ends.
    THistoryStep history(folder, {"Firmware upgrade to " + version, work.size()}, arguments, json);
    // Kept for the whole command, so the FleetStopAsked checks below cover both the reading and
    // the wave.
    TFleetStop stopOnSignal;

    // Each adapter read and kept first: its state before is kept.
    std::vector<std::size_t> all(work.size());
    // Every adapter, in list order, takes part in the read step.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    // Reading runs at least 8 at a time even when --jobs is lower: with --jobs 4, reading runs 8
    // at a time and the wave runs 4.
    RunUpgradeStep(work, all, std::max(jobs, 8u),
                   WithLogin(credentials,
                             [&](TDeviceHttp& http, TUpgradeAdapter& adapter, const TApplyFailureText& failure) {
                                 ReadForUpgrade(http, adapter, folder, version, failure);
                             }),
                   {}, {}, FleetStopAsked);
    // A stop during reading ends the command before the product check, the plan or any image, with
    // ExitRefused.
    if (FleetStopAsked()) {
        std::cout << "Stopped before upgrading: nothing was sent" << std::endl;
        return ExitRefused;
    }
    // An image of one model is never sent to another.
    const std::vector<std::string> products = ProductsOf(work);
    // --product keeps only the adapters of that product. Without it, a mix of products is refused,
    // naming each one and showing an empty product as "(none shown)".
    if (product) {
        KeepProduct(work, *product);
    } else if (products.size() > 1) {
        std::string names;
        for (const auto& name : products)
            names += (names.empty() ? "" : ", ") + (name.empty() ? std::string("(none shown)") : Printable(name));
        throw UsageError("the adapters are of several products (" + names
                         + "): name the one the image is for with --product; nothing was sent");
    }

    // The plan.
    std::ostream& plan = json && !dryRun ? std::cerr : std::cout;
    for (const auto& adapter : work)
        plan << (json && dryRun ? UpgradeJson(adapter, version)
                                : Printable(adapter.Adapter.Name) + ": " + UpgradePlanText(adapter, version))
             << "\n";
    // The canary count is capped by the number planned: --canary 3 with 2 planned gives 2 canaries
    // alone first.
    const std::vector<std::size_t> planned = AdaptersToUpgrade(work);
    const std::size_t firstAlone = std::min(canaries, planned.size());
    const std::string planLine =
        "Upgrade " + Counted(planned.size(), "adapter") + " to " + Printable(version) + " from "
        + Printable(operands[0])
        + (firstAlone > 0 ? ", " + std::to_string(firstAlone) + (firstAlone == 1 ? " canary" : " canaries") + " alone first"
                        : std::string())
        + ", then " + std::to_string(jobs) + " at a time";
    // A dry run ends here with ExitOk, after the plan and its summary line.
    if (dryRun) {
        (json ? std::cerr : std::cout) << planLine << " (dry run: nothing was sent)" << std::endl;
        return ExitOk;
    }
    plan << std::flush;
    // When nothing is planned, no question is asked and the wave below has nothing to send.
    if (ask && !planned.empty() && !AskYesNo(planLine))
        throw TCliError(ExitRefused, "not upgraded: not confirmed");

    // The wave: lines in list order as the adapters end.
    std::vector<std::size_t> order(work.size());
    // Maps a work index to its place among the planned adapters, which TProgress::Done needs to
    // print lines in list order. Planned {1, 4} gives order[1] = 0 and order[4] = 1.
    for (std::size_t i = 0; i < planned.size(); ++i)
        order[planned[i]] = i;
    {
        // The scope destroys the progress bar, erasing it, before the remaining lines and the
        // summary are printed.
        TProgress progress(planned.size());
        RunUpgradeWave(work, canaries, jobs,
                       WithLogin(credentials,
                                 [&](TDeviceHttp& http, TUpgradeAdapter& adapter, const TApplyFailureText& failure) {
                                     UpgradeAdapter(http, adapter, folder, upgradePath, version, wait, failure);
                                 }),
                       {},
                       [&](std::size_t index) {
                           // Each adapter's line is queued at its planned position, and a Failed
                           // adapter also counts as failed on the bar.
                           progress.Done(order[index], UpgradeLine(work[index], version, json),
                                         work[index].State == TUpgradeState::Failed);
                       },
                       FleetStopAsked);
    }
    // Those not sent the image are reported here.
    std::string rest;
    // Prints, in list order, the adapters never planned and the planned ones still in the Planned
    // state after the wave.
    for (std::size_t i = 0; i < work.size(); ++i)
        if (std::find(planned.begin(), planned.end(), i) == planned.end() || work[i].State == TUpgradeState::Planned)
            rest += UpgradeLine(work[i], version, json) + "\n";
    std::cout << rest;
    // A stop takes precedence and returns ExitRefused. Otherwise the command succeeds only when
    // CountUpgrade's counts are all done.
    const bool stopped = FleetStopAsked();
    const TUpgradeCounts counts = CountUpgrade(work);
    (json ? std::cerr : std::cout) << UpgradeSummary(counts, version, stopped) << std::endl;
    if (stopped)
        return ExitRefused;
    return counts.AllDone() ? ExitOk : ExitFailed;
}

int RunReboot(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes", "--allow-basic"}, {"--dir", "--wait", "--page", "--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(RebootHelp);
    const char* usage = "dovrani-cli reboot NAME... [--dir DIR] [--yes] [--wait S]";
    const auto& names = arguments.AllOperands();
    if (names.empty())
        throw UsageError(std::string("name the adapters to restart\nusage: ") + usage);
    const std::string folder = FolderOption(arguments, usage);
    const auto wait = std::chrono::seconds(arguments.Number("--wait", 120, 1, 86400));
    const std::string pagePath = PagePathOption(arguments.Value("--page"));
    const bool ask = !arguments.Has("--yes");
    // The terminal is checked before the list is read, so an unanswerable run reads nothing.
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused, "not restarted: there is no terminal to ask on; add --yes to restart without asking");
    const std::vector<TAdapterLine> adapters = ChosenAdapters(folder, names);
    TCredentialSource credentials = CredentialsFrom(arguments);
    // One question covers all the chosen adapters, and it is asked before any restart.
    if (ask && !AskYesNo("Restart " + Counted(adapters.size(), "adapter") + " (their calls drop while they restart)"))
        throw TCliError(ExitRefused, "not restarted: not confirmed");

    // Runs at most 16 restarts at once, and never more than there are adapters: 5 adapters use 5.
    TFleetRun run(adapters, static_cast<unsigned>(std::min<std::size_t>(adapters.size(), 16)));
    TFleetStop stopOnSignal;
    {
        TProgress progress(adapters.size());
        run.Run(
            [&](TDeviceHttp& http, const TAdapterLine& adapter) {
                TLoginNotes notes;
                UseLogin(http, credentials.Provider(adapter.Address, notes));
                // Each adapter gets a login for its own address, which is cleared once
                // RestartAdapter returns its result.
                TFleetResult result = RestartAdapter(http, adapter, pagePath, wait);
                UseLogin(http, nullptr);
                return result;
            },
            {},
            [&](const TFleetResult& result) {
                // result.Order keeps the printed lines in list order, and a failure is counted on
                // the bar.
                progress.Done(result.Order,
                              Printable(result.Adapter.Name) + ": "
                                  + (result.Ok ? "restarted and answering again" : "FAILED: " + result.Error),
                              !result.Ok);
            },
            FleetStopAsked);
    }
    const std::vector<TFleetResult> results = run.Results();
    std::size_t restarted = 0;
    for (const auto& result : results)
        restarted += result.Ok ? 1 : 0;
    std::cout << (run.Stopped() ? "Stopped: restarted " : "Restarted ") << restarted << " of "
              << Counted(adapters.size(), "adapter") << std::endl;
    // A stop returns ExitRefused only when some adapters have no result. A stop after all have
    // finished falls through to the count.
    if (run.Stopped() && results.size() < adapters.size())
        return ExitRefused;
    // ExitFailed when any restart failed, even if only one of many.
    return restarted == adapters.size() ? ExitOk : ExitFailed;
}
