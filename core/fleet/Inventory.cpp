#include "fleet/Inventory.h"

#include "compare/PageDetails.h"
#include "config/Sipura.h"
#include "store/KeptPages.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

TAdapterInventory ReadInventory(std::string_view page)
{
    TPageDetails details = ReadPageDetails(page);
    return {std::move(details.ProductName), std::move(details.SoftwareVersion), std::move(details.MacAddress),
            std::move(details.SerialNumber)};
}

TKeptAdapter ReadKeptAdapter(const std::string& folder, const TAdapterLine& adapter)
{
    TKeptAdapter kept;
    kept.Adapter = adapter;
    const std::string entryFile = adapter.Name + std::string(EntryExtension);
    const std::string entryPath = folder == "." || folder.empty() ? entryFile : folder + "/" + entryFile;
    struct stat status {};
    if (::stat(entryPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return kept;
    kept.BackedUp = std::chrono::sys_seconds(std::chrono::seconds(status.st_mtim.tv_sec));
    try {
        if (auto page = TKeptPages(folder.empty() ? "." : folder).Current(entryFile))
            kept.Inventory = ReadInventory(*page);
    } catch (const std::exception&) {
        // A kept page that can't be read tells nothing.
    }
    return kept;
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
