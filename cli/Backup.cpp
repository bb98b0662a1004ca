// backup: every adapter of a list fetched into its entry in a folder, a few
// at a time, through the fleet run of the core. The list is the folder's
// Adapters.list, or the device list --list names; it is read once, whole,
// and checked before any adapter is asked.
#include "AdapterLists.h"
#include "BackupHooks.h"
#include "ChangeReport.h"
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "Entries.h"
#include "HistoryStep.h"
#include "fleet/EntryRename.h"
#include "fleet/FleetRun.h"
#include "JsonText.h"
#include "RunStop.h"
#include "store/EntryVersions.h"
#include "Terminal.h"
#include "text/Counted.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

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

// The line that reports one adapter.
std::string ResultLine(const TFleetResult& result)
{
    const std::string who = Printable(result.Adapter.Name) + " " + Printable(result.Adapter.Address);
    if (!result.Ok)
        return "FAILED  " + who + ": " + result.Error;
    return "ok      " + who + ": Sipura configuration copied to " + Printable(result.Adapter.Name) + " ("
           + Counted(result.Settings, "setting") + "), " + ChangeText(result)
           + VoiceNoteText(TFetched{result.Settings, result.VoiceNote});
}

std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

// The same as one JSON object.
std::string ResultJson(const TFleetResult& result)
{
    return "{\"name\":" + JsonString(result.Adapter.Name) + ",\"address\":" + JsonString(result.Adapter.Address)
           + ",\"state\":" + (!result.Ok ? "\"failed\"" : result.New ? "\"new\"" : "\"ok\"")
           + ",\"changed\":" + (result.Ok && !result.New ? std::to_string(result.Changed) : "null")
           + ",\"changes\":" + (result.Ok && !result.New ? SettingChangesJson(result.Changes) : "null")
           + ",\"product\":" + JsonOrNull(result.Inventory.Product)
           + ",\"software\":" + JsonOrNull(result.Inventory.Software)
           + ",\"mac\":" + JsonOrNull(result.Inventory.Mac)
           + ",\"error\":" + (result.Ok ? "null" : JsonString(result.Error)) + "}";
}

// A bad line of the list as one JSON object.
std::string BadLineJson(const TAdapterList& list, const TBadAdapterLine& bad)
{
    return "{\"name\":null,\"address\":null,\"state\":\"unreadable\",\"line\":" + std::to_string(bad.Number)
           + ",\"text\":" + JsonString(bad.Text) + ",\"error\":" + JsonString(list.BadLineMessage(bad)) + "}";
}

// The first words of the commit's first line: "Backup", or as --commit-title
// says ("Nightly backup" for the nightly unit).
std::string CommitTitle(const TArguments& arguments)
{
    const auto title = arguments.Value("--commit-title");
    if (!title)
        return "Backup";
    if (title->empty() || title->find_first_of("\r\n") != std::string::npos)
        throw UsageError("--commit-title takes one line of text");
    return *title;
}

} // namespace

int RunBackup(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--allow-basic", "--json", NoPushOption},
                         {"--list", "--dir", "--jobs", "--page", "--password-file", "--commit-title", HookOptions[0], HookOptions[1],
                          HookOptions[2], HookOptions[3]});
    if (arguments.Has("--help"))
        return ShowHelp(BackupHelp);
    const char* usage = "dovrani-cli backup [--dir DIR] [--list DEVICES] [--jobs N] [--json] [--page PATH]\n"
                        "                          [--password-file FILE] [--on-change CMD] [--on-failure CMD]\n"
                        "                          [--on-done CMD] [--hook-timeout SECONDS] [--no-push]\n"
                        "                          [--commit-title WHAT]";
    arguments.Operands(0, usage);
    auto listOption = arguments.Value("--list");
    auto folderOption = arguments.Value("--dir");
    // A device list of its own names the folder it is saved into.
    if ((listOption && (listOption->empty() || !folderOption)) || (folderOption && folderOption->empty()))
        throw UsageError(std::string("--list needs --dir\nusage: ") + usage);
    const std::string folder = folderOption.value_or(".");
    const unsigned jobs = FleetJobsOption(arguments);
    // Checked here; each adapter's own PAGE, where its line has one, wins.
    const std::string pagePath = PagePathOption(arguments.Value("--page"));
    const bool json = arguments.Has("--json");
    const std::string commitTitle = CommitTitle(arguments);
    TBackupHookRun hooks(BackupHooksOption(arguments), folder, jobs);
    TCredentialSource credentials = CredentialsFrom(arguments);

    // Every line is checked before any adapter is asked; a bad line is named
    // and the other adapters are backed up.
    const TAdapterList list = listOption ? ReadDeviceList(*listOption) : ReadFolderList(folder);
    const std::size_t unreadable = NameBadLines(list);
    if (json && unreadable > 0) {
        std::string out;
        for (const auto& bad : list.BadLines())
            out += BadLineJson(list, bad) + "\n";
        std::cout << out << std::flush;
    }
    MakeFolder(folder);
    RecoverFolder(folder);
    // The states kept are committed once the run is over, however it ends.
    THistoryStep history(folder, {commitTitle, list.Size()}, arguments, json);

    TFleetRun run(list.Adapters(), jobs);
    TFleetStop stopOnSignal;
    {
        TProgress progress(list.Size());
        run.Run(
            [&](TDeviceHttp& http, const TAdapterLine& adapter) {
                // Cookies and the credentials in use are kept by host and
                // port, so no adapter's cookies or password reach another.
                TLoginNotes notes;
                UseLogin(http, credentials.Provider(adapter.Address, notes));
                TFleetResult result;
                try {
                    result = BackUpAdapter(http, adapter, folder, pagePath);
                } catch (const DeviceError& e) {
                    result.Error = ExchangeFailure("Unable to get configuration from Sipura", e, notes);
                } catch (const std::exception& e) {
                    result.Error = Printable(e.what());
                }
                // The provider speaks of this adapter's notes only.
                UseLogin(http, nullptr);
                return result;
            },
            {},
            [&](const TFleetResult& result) {
                progress.Done(result.Order, json ? ResultJson(result) : ResultLine(result), !result.Ok);
                hooks.Done(result);
            },
            FleetStopAsked);
    }

    // Only the adapters saved count as backed up.
    TFleetCounts counts = CountResults(run.Results(), list.Size());
    counts.Unreadable = unreadable;
    std::ostream& closing = json ? std::cerr : std::cout;
    const std::string summary = BackupSummary(counts, run.Stopped(), folder);
    closing << summary << std::endl;
    history.Finish();
    // A hook that failed is told, and fails the backup, though every
    // adapter was saved.
    const auto hookFailures = hooks.End(run.Results(), summary);
    for (const auto& failure : hookFailures)
        std::cerr << "dovrani-cli: " << failure << std::endl;
    if (run.Stopped() && counts.Saved < counts.Total)
        return ExitRefused;
    return counts.Saved == counts.Total && unreadable == 0 && hookFailures.empty() ? ExitOk : ExitFailed;
}
