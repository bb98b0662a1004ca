// Adapters > "Find on Network…": the dialog of dialogs/FindAdaptersDialog
// given the folder's list and the current adapter. What it adds goes into
// the working folder's Adapters.list under the folder's writer lock, at the
// page the window reads (a router at its voice page); "Use" makes an
// adapter current as choosing it in the menu does.
#include "window/FindAdapters.h"
#include "window/MainWindow.h"

#include "dialogs/FindAdaptersDialog.h"
#include "fleet/AdapterList.h"

#include <filesystem>

void ShowFindAdapters(TMainWindow& window)
{
    const std::string page = window.DevicePage == DefaultPagePath ? std::string() : window.DevicePage;
    TFindAdaptersHost host;
    host.Listed = [&window](const std::string& address) {
        if (window.Adapters)
            for (const auto& adapter : window.Adapters->Adapters())
                if (adapter.Address == address)
                    return true;
        return false;
    };
    // An entry file of the name, listed or not, is taken too: the adapter
    // would be backed up into it.
    host.NameTaken = [&window](const std::string& name) {
        return (window.Adapters && window.Adapters->Find(name) != nullptr)
               || std::filesystem::exists(name + std::string(EntryExtension));
    };
    host.AddToList = [&window, page](const std::vector<TAdapterLine>& adapters) {
        EditAdapterList(".", [&](TAdapterList& list) {
            for (const auto& adapter : adapters)
                list.Add(adapter.Name, adapter.Address, adapter.PagePath.empty() ? page : adapter.PagePath);
        });
        window.LoadAdapterList();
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
