#include "fleet/Inventory.h"

#include "compare/PageDetails.h"
#include "config/Sipura.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace {

// Where a page's first part to read for its inventory ends: before the first
// table row at or after `from`, so that no cell is cut; the page's end where
// none follows.
std::size_t RowBoundary(std::string_view page, std::size_t from)
{
    for (std::size_t at = page.find('<', from); at != std::string_view::npos; at = page.find('<', at + 1))
        if (at + 3 <= page.size() && (page[at + 1] == 't' || page[at + 1] == 'T')
            && (page[at + 2] == 'r' || page[at + 2] == 'R'))
            return at;
    return page.size();
}

TAdapterInventory InventoryOf(TPageDetails details)
{
    return {std::move(details.ProductName), std::move(details.SoftwareVersion), std::move(details.MacAddress),
            std::move(details.SerialNumber)};
}

} // namespace

TAdapterInventory ReadInventory(std::string_view page)
{
    // An adapter describes itself before its hundreds of settings: the first
    // rows of the page are read first, a larger part only while something is
    // missing. What the first rows show is what the whole page would give,
    // since each value is taken from its first label cell.
    constexpr std::size_t FirstPart = 8192;
    for (std::size_t part = FirstPart; part < page.size(); part *= 4) {
        const std::size_t end = RowBoundary(page, part);
        if (end >= page.size())
            break;
        TAdapterInventory inventory = InventoryOf(ReadPageDetails(page.substr(0, end)));
        if (!inventory.Product.empty() && !inventory.Software.empty() && !inventory.Mac.empty()
            && !inventory.Serial.empty())
            return inventory;
    }
    return InventoryOf(ReadPageDetails(page));
}

TKeptAdapter ReadKeptAdapter(const std::string& folder, const TAdapterLine& adapter)
{
    TKeptAdapter kept;
    kept.Adapter = adapter;
    const TEntryPaths paths = EntryPathsOf(folder, adapter.Name);
    struct stat status {};
    if (::stat(paths.Entry.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return kept;
    kept.BackedUp = std::chrono::sys_seconds(std::chrono::seconds(status.st_mtim.tv_sec));
    try {
        if (auto page = TKeptPages(paths.Folder).Current(paths.File))
            kept.Inventory = ReadInventory(*page);
    } catch (const std::exception&) {
        // A kept page that can't be read tells nothing.
    }
    if (kept.Adapter.Mac.empty())
        kept.Adapter.Mac = kept.Inventory.Mac;
    return kept;
}

std::optional<std::chrono::sys_seconds> LastChanged(const std::string& folder, const std::string& entryFile)
{
    try {
        const std::vector<TEntryState> states = TEntryVersions(folder.empty() ? "." : folder).States(entryFile);
        if (!states.empty() && states.front().Version.empty())
            return states.front().Since;
    } catch (const std::exception&) {
        // A history that can't be read tells nothing.
    }
    return std::nullopt;
}

std::string IsoTime(std::chrono::sys_seconds time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
