/*
 * Holds what a folder kept of an entry against the adapter about to take it: first the MAC address
 * on the entry's kept page, then the address the folder's list names for the entry. The first
 * mismatch found is returned as the reason. A read that throws is swallowed, so it never refuses a
 * write.
 */
#include "fleet/EntrySource.h"

#include "config/Sipura.h"
#include "fleet/AdapterList.h"
#include "fleet/Inventory.h"
#include "store/EntryPaths.h"
#include "store/KeptPages.h"
#include "text/Printable.h"

#include <optional>

namespace {

// Reads the current kept page, or the page of version `versionName`; empty when there is no page
// or any step throws.
std::string KeptMac(const std::string& folder, const std::string& name, const std::string& versionName)
{
    try {
        const TEntryPaths paths = EntryPathsOf(folder, name);
        const TKeptPages pages(paths.Folder);
        const std::optional<std::string> page
            = versionName.empty() ? pages.Current(paths.File) : pages.OfVersion(paths.File, versionName);
        return page ? ReadInventory(*page).Mac : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::string AnotherAdapterReason(const std::string& folder, const std::string& name, const std::string& versionName,
                                 const std::string& address, const std::string& adapterMac)
{
    const std::string where = folder.empty() ? "." : folder;
    const std::string keptMac = KeptMac(where, name, versionName);
    // Only two non-empty keys that differ refuse: a page or adapter that shows no MAC says
    // nothing.
    if (!MacKey(keptMac).empty() && !MacKey(adapterMac).empty() && MacKey(keptMac) != MacKey(adapterMac))
        return Printable(name) + " was read from the adapter with MAC address " + Printable(keptMac)
               + ", and the adapter at " + Printable(address) + " has MAC address " + Printable(adapterMac);
    try {
        const std::optional<TAdapterList> list = TAdapterList::ReadOfFolder(where);
        if (const TAdapterLine* listed = list ? list->Find(name) : nullptr; listed && listed->Address != address)
            return std::string(AdapterListFile) + " names " + Printable(name) + " at " + Printable(listed->Address)
                   + ", not at " + Printable(address);
    } catch (const std::exception&) {
    }
    return {};
}
