// profile --all and resync: the profiles adapters fetch for themselves from
// a web server, written for a whole folder of entries, and the request that
// makes an adapter fetch its profile now.
#include "AdapterLists.h"
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Entries.h"
#include "Terminal.h"
#include "compare/FlatProfile.h"
#include "device/DeviceHttp.h"
#include "device/ResyncPath.h"
#include "files/FileReplace.h"
#include "provision/ProfileExport.h"
#include "text/Counted.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

// How long the check waits between two reads of the adapter.
constexpr auto CheckPause = std::chrono::seconds(1);

// Reads the adapter until it holds every setting of `settings` or `wait`
// has passed; prints the outcome. Returns whether every setting took.
bool CheckAfterResync(TDeviceHttp& http, const TAdapterPlace& adapter, const TLoginNotes& notes,
                      const std::vector<TProfileSetting>& settings, std::chrono::seconds wait)
{
    // With --wait 30 this gives about 30 reads, one second apart.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // last holds the latest check that succeeded; it stays empty only when every read failed.
    std::optional<TProfileCheck> last;
    std::string failure;
    for (;;) {
        try {
            TSipura config;
            FetchConfiguration(http, adapter, config);
            // failure is shown only when no read ever succeeded. Once a read succeeds, its result
            // is reported even if later reads fail.
            last = CheckProfile(config.Values, ReadPageDetails(config), settings);
            if (last->DidNotTake.empty())
                break;
        } catch (const DeviceError& e) {
            // An adapter that fetched a profile may restart meanwhile.
            failure = ExchangeFailure("the adapter's configuration could not be read", e, notes);
        }
        // The loop stops when the next pause would pass the deadline, so a wait of 0 gives a
        // single read.
        if (std::chrono::steady_clock::now() + CheckPause > deadline)
            break;
        std::this_thread::sleep_for(CheckPause);
    }
    if (!last) {
        std::cout << "Could not check the profile on the adapter: " << failure << std::endl;
        return false;
    }
    for (const auto& name : last->Unreadable)
        std::cout << "  " << Printable(name) << ": masked on the adapter's page, not checked\n";
    if (last->DidNotTake.empty()) {
        // A single setting gets its own wording; more than one is reported as all of them.
        std::cout << (last->Checked == 1 ? "The 1 setting" : "All " + Counted(last->Checked, "setting"))
                  << " of the profile took" << std::endl;
        return true;
    }
    for (const auto& item : last->DidNotTake)
        std::cout << "  " << Printable(item) << "\n";
    // The settings listed are those from the last successful read, and the count is of those
    // settings.
    std::cout << Counted(last->DidNotTake.size(), "setting") << " of the profile did not take within " << wait.count() << " s"
              << std::endl;
    return false;
}

} // namespace

int RunProfileAll(const TArguments& arguments)
{
    const char* usage =
        "dovrani-cli profile --all --out-dir OUT [--dir DIR] [--list DEVICES | --all-entries] [--by mac|name]";
    // Zero operands are expected, so any operand is a usage error.
    arguments.Operands(0, usage);
    const auto out = arguments.Value("--out-dir");
    if (!out)
        throw UsageError(std::string("--out-dir OUT is needed\nusage: ") + usage);
    // The parser accepts --out because plain profile uses it, so it has to be rejected here.
    if (arguments.Has("--out"))
        throw UsageError(std::string("--out writes one profile; --all writes into --out-dir\nusage: ") + usage);
    const std::string by = arguments.Value("--by").value_or("mac");
    if (by != "mac" && by != "name")
        throw UsageError(std::string("--by takes mac or name\nusage: ") + usage);

    if (arguments.Has("--list") && arguments.Has("--all-entries"))
        throw UsageError(std::string("--list names the adapters; --all-entries takes every entry\nusage: ") + usage);
    const std::string folder = arguments.Value("--dir").value_or(".");
    // The listed adapters only: an entry made from another (import --like)
    // shares its MAC address and is not an adapter of its own.
    std::optional<std::vector<std::string>> only;
    // only stays empty with --all-entries; otherwise it holds the names of the listed adapters.
    if (!arguments.Has("--all-entries")) {
        const auto listOption = arguments.Value("--list");
        // Without --list and without the folder's adapter list there is nothing to choose from, so
        // the user is told both ways out.
        if (!listOption && !std::filesystem::exists(AdapterListPath(folder)))
            throw UsageError("no adapter list: " + Printable(AdapterListPath(folder))
                             + " is missing: --all writes the profiles of the listed adapters (add them with "
                               "dovrani-cli adapters add, or give --list DEVICES), or of every entry with "
                               "--all-entries");
        const TAdapterList list = listOption ? ReadDeviceList(*listOption) : ReadFolderList(folder);
        only.emplace();
        for (const auto& adapter : list.Adapters())
            only->push_back(adapter.Name);
    }
    const TProfileExport result = ExportProfiles(
        folder, *out, by == "mac" ? TProfileNaming::ByMac : TProfileNaming::ByName, {}, only);
    for (const auto& written : result.Written) {
        std::cout << "wrote " << Printable(written.File) << " (" << Printable(written.Entry) << ")\n";
        for (const auto& item : written.LeftOut)
            std::cerr << Printable(written.Entry) << ": left out: " << Printable(item) << "\n";
    }
    for (const auto& item : result.Skipped)
        std::cout << "skipped " << Printable(item) << "\n";
    for (const auto& item : result.Refused)
        std::cout << "refused " << Printable(item) << "\n";
    for (const auto& item : result.Failed)
        std::cout << "failed " << Printable(item) << "\n";
    std::cout << "Wrote " << Counted(result.Written.size(), "profile")
              << " into " << Printable(*out) << "; " << result.Skipped.size() << " skipped, "
              << result.Refused.size() << " refused, " << result.Failed.size() << " failed" << std::endl;
    // Any failure gives ExitLocal. Otherwise a refusal gives ExitRefused, and only a clean run
    // gives ExitOk.
    if (!result.Failed.empty())
        return ExitLocal;
    return result.Refused.empty() ? ExitOk : ExitRefused;
}

int RunResync(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--allow-basic"}, {"--check", "--wait", "--page", "--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(ResyncHelp);
    const auto& operands = arguments.Operands(
        2, "dovrani-cli resync ADDRESS URL [--check PROFILE [--wait S]] [--page PATH] [--password-file FILE]");
    const TAdapterPlace adapter = AdapterPlace(operands[0], arguments.Value("--page"));
    std::string path;
    try {
        // A URL that gives no resync path is a usage error and is caught before the adapter is
        // contacted.
        path = ResyncPath(operands[1]);
    } catch (const DeviceError& e) {
        throw UsageError(std::string(e.what()) + ": " + operands[1]);
    }
    const auto profile = arguments.Value("--check");
    if (arguments.Has("--wait") && !profile)
        throw UsageError("--wait goes with --check PROFILE");
    // --wait defaults to 30 s and must be within 0 to 99999.
    const auto wait = std::chrono::seconds(arguments.Number("--wait", 30, 0, 99999));
    // The profile is read before the adapter is asked: a profile that can't
    // be read asks nothing of it.
    std::vector<TProfileSetting> settings;
    if (profile)
        settings = ReadProfile(ReadWholeFile(*profile));
    TCredentialSource credentials = CredentialsFrom(arguments);

    TDeviceHttp http;
    TLoginNotes notes;
    // The login provider writes into notes, which ExchangeFailure then uses to explain a failed
    // request.
    UseLogin(http, credentials.Provider(adapter.Address, notes));
    try {
        // Fetching the resync path is itself the request. A failure here ends with ExitFailed.
        http.Fetch(adapter.Address, path);
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("The adapter did not accept the resync", e, notes));
    }
    std::cout << "The adapter accepted the resync from " << Printable(operands[1]) << std::endl;
    // The acceptance line is already printed, so a failed check is shown after it and returns
    // ExitFailed.
    if (profile && !CheckAfterResync(http, adapter, notes, settings, wait))
        return ExitFailed;
    return ExitOk;
}
