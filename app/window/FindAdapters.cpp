// Adapters > "Find on Network…": the dialog of dialogs/FindAdaptersDialog
// given the folder's list and the current adapter. What it adds goes into
// the working folder's Adapters.list under the folder's writer lock, at the
// page the window reads (a router at its voice page), each adapter on its
// own; "Use" makes an adapter current as choosing it in the menu does.
#include "window/FindAdapters.h"
#include "window/MainWindow.h"

#include "dialogs/FindAdaptersDialog.h"
#include "fleet/AdapterList.h"

#include <filesystem>
#include <system_error>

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
    // would be backed up into it. A name whose file can't even be looked at
    // is left to the list to refuse.
    host.NameTaken = [&window](const std::string& name) {
        std::error_code error;
        return (window.Adapters && window.Adapters->Find(name) != nullptr)
               || std::filesystem::exists(name + std::string(EntryExtension), error);
    };
    // One adapter refused leaves the others added; the refusals are said
    // together.
    host.AddToList = [&window, page](const std::vector<TAdapterLine>& adapters) {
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
