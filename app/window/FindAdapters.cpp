// Adapters > "Find on Network…": the dialog of dialogs/FindAdaptersDialog
// given the folder's list and the current adapter. What it adds goes into
// the working folder's Adapters.list under the folder's writer lock, at the
// page the window reads (a router at its voice page), each adapter on its
// own; "Use" makes an adapter current as choosing it in the menu does. What
// the scan found of an adapter added is kept for the Adapters table until a
// backup keeps its page; an adapter listed already is named as the list
// names it, found by its MAC address first.
#include "window/FindAdapters.h"
#include "window/MainWindow.h"

#include "dialogs/FindAdaptersDialog.h"
#include "fleet/AdapterList.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>


void ShowFindAdapters(TMainWindow& window)
{
    const std::string page = window.DevicePage == DefaultPagePath ? std::string() : window.DevicePage;
    TFindAdaptersHost host;
    // A listed adapter is known by its MAC address (from its kept page, or
    // what a scan found) wherever it answers now, else by its address. The
    // MAC addresses are read once for the dialog, and again after each Add.
    auto macs = std::make_shared<std::optional<std::map<std::string, std::string>>>();
    host.ListedName = [&window, macs](const std::string& address, const std::string& mac) {
        if (!window.Adapters)
            return std::string();
        if (!*macs) {
            auto& known = macs->emplace();
            for (const auto& adapter : window.Adapters->Adapters()) {
                const auto scanned = window.ScannedAdapters.find(adapter.Name);
                std::string own = scanned != window.ScannedAdapters.end() ? scanned->second.Mac : std::string();
                if (own.empty())
                    own = ReadKeptAdapter(".", adapter).Inventory.Mac;
                if (!MacKey(own).empty())
                    known.emplace(MacKey(own), adapter.Name);
            }
        }
        if (const auto found = (*macs)->find(MacKey(mac)); !MacKey(mac).empty() && found != (*macs)->end())
            return found->second;
        for (const auto& adapter : window.Adapters->Adapters())
            if (adapter.Address == address)
                return adapter.Name;
        return std::string();
    };
    // An entry file of the name, listed or not, is taken too: the adapter
    // would be backed up into it. A name whose file can't even be looked at
    // is left to the list to refuse.
    host.NameTaken = [&window](const std::string& name) {
        std::error_code error;
        return (window.Adapters && window.Adapters->Find(name) != nullptr)
               || std::filesystem::exists(name + std::string(EntryExtension), error);
    };
    // One adapter refused leaves the others added; the refusals are said
    // together.
    host.KeepFound = [&window](const std::string& name, const TAdapterInventory& found) {
        window.ScannedAdapters[name] = found;
    };
    host.AddToList = [&window, page, macs](const std::vector<TAdapterLine>& adapters) {
        macs->reset();
        std::string refused;
        EditAdapterList(".", [&](TAdapterList& list) {
            refused.clear();
            for (const auto& adapter : adapters) {
                try {
                    list.Add(adapter.Name, adapter.Address, adapter.PagePath.empty() ? page : adapter.PagePath);
                } catch (const TAdapterListError& e) {
                    refused += (refused.empty() ? "" : "\n") + std::string(e.what());
                }
            }
        });
        window.CommitHistory("Find on Network (window)");
        window.LoadAdapterList();
        if (!refused.empty())
            throw TAdapterListError(refused);
    };
    host.Use = [&window, page](const std::string& address, const std::string& pagePath) {
        TAdapterLine adapter;
        adapter.Address = address;
        adapter.PagePath = pagePath.empty() ? page : pagePath;
        window.ChooseAdapter(adapter);
    };
    TFindAdaptersDialog dialog(std::move(host), window.DevicePage, &window);
    dialog.exec();
}
