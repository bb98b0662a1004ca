// scan: the adapters on a few ranges of addresses, found with one GET of
// the page at each address, many at once; their lines or JSON objects in
// address order; with --add, those the folder's adapter list lacks added
// to it.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "device/DeviceAddress.h"
#include "Entries.h"
#include "fleet/AdapterList.h"
#include "JsonText.h"
#include "scan/AdapterScan.h"
#include "scan/FoundNames.h"
#include "StopSignal.h"
#include "Terminal.h"
#include "text/Counted.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>
#include <sstream>

namespace {

// "" stands for what the page does not name.
std::string Shown(const std::string& text)
{
    return text.empty() ? "-" : Printable(text);
}

std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

std::string Line(const TFoundAdapter& found, std::uint16_t port, bool json)
{
    const std::string address = ScanAddress(found.Address, port);
    const bool login = found.State == TFoundState::Login;
    if (json)
        return "{\"address\":" + JsonString(address) + ",\"state\":\"" + (login ? "login" : "adapter")
               + "\",\"product\":" + JsonOrNull(found.Product) + ",\"software\":" + JsonOrNull(found.Software)
               + ",\"mac\":" + JsonOrNull(found.Mac) + ",\"voicePage\":" + JsonOrNull(found.VoicePage) + "}";
    if (login)
        return address + "  asks for a login";
    std::string line = address + "  " + Shown(found.Product) + "  " + Shown(found.Software) + "  " + Shown(found.Mac);
    if (!found.VoicePage.empty())
        line += "  telephone settings at " + found.VoicePage;
    return line;
}

std::string Seconds(std::chrono::steady_clock::duration elapsed)
{
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << std::chrono::duration<double>(elapsed).count();
    return text.str();
}

// Host and port: the same adapter however its address is written
// ("192.168.0.2" and "192.168.0.2:80").
std::pair<std::string, std::uint16_t> Place(const std::string& address)
{
    const TDeviceUrl url = ParseDeviceUrl("http://" + address + "/");
    return {url.Host, url.Port};
}

// Appends each adapter found whose address the list of `folder` lacks,
// under its product and MAC; a name the list or an entry file of the
// folder holds is numbered. Says what it added on `out`.
void AddToList(const std::string& folder, const std::vector<TFoundAdapter>& found, const TScanSettings& settings,
               std::ostream& out)
{
    std::vector<TAdapterLine> added;
    std::size_t listedBefore = 0, askingLogin = 0;  // found, not added
    std::vector<std::string> refused;
    const std::string page = settings.PagePath == DefaultPagePath ? std::string() : settings.PagePath;
    try {
        EditAdapterList(folder, [&](TAdapterList& list) {
            added.clear();
            listedBefore = askingLogin = 0;
            std::set<std::pair<std::string, std::uint16_t>> listed;
            for (const auto& line : list.Adapters())
                listed.insert(Place(line.Address));
            refused.clear();
            // A file that can't even be looked at is left to the add to refuse.
            const auto taken = [&](const std::string& name) {
                std::error_code error;
                return list.Find(name) != nullptr || std::filesystem::exists(EntryPath(folder, name), error);
            };
            for (const auto& adapter : found) {
                const std::string address = ScanAddress(adapter.Address, settings.Port);
                if (!listed.insert(Place(address)).second) {
                    ++listedBefore;
                    continue;
                }
                if (adapter.State != TFoundState::Adapter) {
                    ++askingLogin;
                    continue;
                }
                // A router is listed at its voice page, where its telephone
                // settings are. One adapter refused leaves the others added.
                try {
                    added.push_back(list.Add(FoundAdapterName(adapter, taken), address,
                                             adapter.VoicePage.empty() ? page : adapter.VoicePage));
                } catch (const TAdapterListError& e) {
                    refused.push_back("Not added " + address + ": " + e.what());
                }
            }
        });
    } catch (const TAdapterListError& e) {
        throw UsageError(e.what());
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
    const std::string listPath = Printable(AdapterListPath(folder));
    for (const auto& line : added)
        out << "Added " << Printable(line.Name) << " " << line.Address << " to " << listPath << "\n";
    for (const auto& why : refused)
        out << why << "\n";
    if (added.empty())
        out << "Nothing added to " << listPath
            << (askingLogin == 0 && refused.empty() ? ": it holds every adapter found" : "") << "\n";
    // Those found and not added, and why.
    if (askingLogin > 0 || (listedBefore > 0 && !added.empty())) {
        std::string why;
        if (listedBefore > 0)
            why = std::to_string(listedBefore) + " already in " + listPath;
        if (askingLogin > 0)
            why += (why.empty() ? "" : "; ") + std::to_string(askingLogin)
                   + (askingLogin == 1 ? " asks for a login: add it" : " ask for a login: add them")
                   + " with `dovrani-cli adapters add`";
        out << "Not added: " << why << "\n";
    }
    out << std::flush;
}

} // namespace

int RunScan(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json", "--add"}, {"--port", "--page", "--jobs", "--timeout", "--dir"});
    if (arguments.Has("--help"))
        return ShowHelp(ScanHelp);
    const char* usage =
        "dovrani-cli scan RANGE... [--port N] [--page PATH] [--jobs N] [--timeout MS] [--json] [--add] [--dir DIR]";
    const auto& ranges = arguments.AllOperands();
    if (ranges.empty())
        throw UsageError(std::string("no range to scan\nusage: ") + usage);
    TScanSettings settings;
    settings.Port = static_cast<std::uint16_t>(arguments.Number("--port", 80, 1, 65535));
    settings.PagePath = PagePathOption(arguments.Value("--page"));
    settings.Jobs = static_cast<unsigned>(arguments.Number("--jobs", 256, 1, 1024));
    settings.Timeout = std::chrono::milliseconds(arguments.Number("--timeout", 1500, 1, 600000));
    const bool json = arguments.Has("--json");
    const std::string folder = arguments.Value("--dir").value_or(".");
    if (folder.empty())
        throw UsageError("--dir can't be empty");
    if (arguments.Has("--dir") && !arguments.Has("--add"))
        throw UsageError("--dir names the folder whose list --add adds to");
    // Every range is read before any address is asked.
    std::vector<TAddressBlock> blocks;
    try {
        blocks = ParseScanRanges(ranges);
    } catch (const ScanRangeError& e) {
        throw UsageError(e.what());
    }

    TAdapterScan scan(settings);
    const bool drawing = IsTerminal(STDERR_FILENO);
    TStopOnSignal stopOnSignal;
    TScanProgress last;
    scan.Progress = [&](const TScanProgress& progress) {
        last = progress;
        if (StopAsked)
            scan.Cancel();
        if (drawing)
            std::cerr << "\rScanning: " << progress.Asked << " of " << progress.Total << " addresses asked, "
                      << Counted(progress.Found, "adapter") << " found\033[K" << std::flush;
    };
    const auto start = std::chrono::steady_clock::now();
    const auto found = scan.Run(blocks);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (drawing)
        std::cerr << "\r\033[K" << std::flush;

    for (const auto& adapter : found)
        std::cout << Line(adapter, settings.Port, json) << "\n";
    std::cout << std::flush;
    if (scan.WasCancelled()) {
        std::cerr << "Stopped: scanned " << last.Asked << " of " << last.Total << " addresses in " << Seconds(elapsed)
                  << " s: " << Counted(found.size(), "adapter") << std::endl;
        return ExitRefused;
    }
    std::cerr << "Scanned " << last.Total << " addresses in " << Seconds(elapsed) << " s: " << Counted(found.size(), "adapter")
              << std::endl;
    // Standard output holds only the objects with --json.
    if (arguments.Has("--add"))
        AddToList(folder, found, settings, json ? std::cerr : std::cout);
    // An address never asked is not one without an adapter.
    if (const std::uint64_t notAsked = scan.NotAskedCount(); notAsked > 0) {
        std::cerr << notAsked << (notAsked == 1 ? " address was" : " addresses were")
                  << " not asked: no file descriptor was free (raise the limit with ulimit -n)" << std::endl;
        return ExitFailed;
    }
    return ExitOk;
}
