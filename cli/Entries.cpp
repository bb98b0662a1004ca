/*
 * Turns command operands into entry files and adapter places, and fetches an adapter's page into
 * an entry. Names and page paths are checked first and fail as usage errors. An adapter comes from
 * an address operand (AdapterPlace) or from the folder's adapter list (ListedAdapterPlace).
 * FetchIntoEntry reads the page first, then keeps it as the entry, recording a refresh or a
 * creation.
 */
#include "Entries.h"

#include "AdapterLists.h"

#include "CliError.h"
#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "fleet/AdapterReads.h"
#include "store/EntryVersions.h"
#include "text/Printable.h"

#include <sys/stat.h>

void CheckEntryName(const std::string& name)
{
    if (name.empty())
        throw UsageError("an entry name can't be empty");
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw UsageError("an entry name is a file name in the folder of the entries and can't hold \"/\": " + name);
}

void CheckNewEntryName(const std::string& name)
{
    CheckEntryName(name);
    if (const std::string problem = TemporaryNameProblem(name); !problem.empty())
        throw UsageError(problem + ": " + name);
}

std::string EntryPath(const std::string& folder, const std::string& name)
{
    // EntryPath("backup", "office") gives "backup/office.Sipura"; for "." the folder is left off.
    std::string file = name + std::string(EntryExtension);
    return folder == "." ? file : folder + "/" + file;
}

std::string PagePathOption(const std::optional<std::string>& pagePath)
{
    std::string path = pagePath.value_or(std::string(DefaultPagePath));
    try {
        CheckPagePath(path);
    } catch (const DeviceError& e) {
        // The path came from the user, so a DeviceError becomes a usage error naming it.
        throw UsageError(std::string(e.what()) + ": " + path);
    }
    return path;
}

TAdapterPlace AdapterPlace(const std::string& address, const std::optional<std::string>& pagePath)
{
    TAdapterPlace adapter;
    // The option is checked only when given; an empty `given` lets OnePage take the page from the
    // address.
    const std::string given = pagePath ? PagePathOption(pagePath) : std::string();
    try {
        const TAdapterAddress read = ReadAdapterAddress(address);
        adapter.Address = read.Address;
        adapter.PagePath = OnePage(read, given);
    } catch (const DeviceError& e) {
        throw UsageError(e.what());
    }
    // Neither the address nor the option named a page.
    if (adapter.PagePath.empty())
        adapter.PagePath = DefaultPagePath;
    return adapter;
}

TAdapterPlace ListedAdapterPlace(const std::string& folder, const std::string& name,
                                 const std::optional<std::string>& pagePath)
{
    const TAdapterList list = ReadFolderList(folder);
    const TAdapterLine* listed = list.Find(name);
    if (listed == nullptr)
        throw UsageError("no adapter " + Printable(name) + " in " + AdapterListPath(folder)
                         + ": give the adapter's address (dovrani-cli send ADDRESS " + Printable(name) + ")");
    TAdapterPlace adapter;
    adapter.Address = listed->Address;
    // A page on the list's line wins over --page, which is checked only when the line has none.
    adapter.PagePath = listed->PagePath.empty() ? PagePathOption(pagePath) : listed->PagePath;
    return adapter;
}

void FetchConfiguration(TDeviceHttp& http, const TAdapterPlace& adapter, TSipura& config)
{
    // A page without settings (an empty one too) fails as the exchange
    // would: a backup that stores nothing has to say so.
    ReadPageSettings(config, http.Fetch(adapter.Address, adapter.PagePath));
}

TFetched FetchIntoEntry(TDeviceHttp& http, const TAdapterPlace& adapter, const std::string& folder,
                        const std::string& name)
{
    TSipura config;
    FetchConfiguration(http, adapter, config);
    TFetched fetched;
    fetched.VoiceNote = VoicePageNote(config.Data, adapter.PagePath);
    // Into an entry that holds nothing yet, a fetch makes it.
    struct stat status {};
    // An entry file that is empty, or that stat can't find, counts as holding nothing, so the
    // fetch is recorded as a creation.
    const bool holds = ::stat(EntryPath(folder, name).c_str(), &status) == 0 && status.st_size > 0;
    KeepAsEntry(config, folder, name,
                TStateSource::Now(holds ? TKeptCause::Refresh : TKeptCause::Create, adapter.Address));
    fetched.Settings = config.Values.Count();
    return fetched;
}

std::string VoiceNoteText(const TFetched& fetched)
{
    // Without a voice note the fetch's line gets no added words.
    if (fetched.VoiceNote.empty())
        return {};
    return "; " + fetched.VoiceNote + " (--page " + std::string(VoicePagePath) + " reads it)";
}
