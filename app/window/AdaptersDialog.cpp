// "All Adapters… (N)": the dialog of dialogs/AdaptersTableDialog given the
// folder's list and the window's commands. A name edited renames the
// adapter's entry, versions, kept pages and list line together (an adapter
// not yet backed up has its line alone renamed); an address or page edited
// and an adapter added change the list under the folder's writer lock (the
// current adapter follows its line's new address).
// Back Up Selected, Apply Profile to Selected and Restart run as the menu's
// commands do, on the chosen adapters; Write Its Entry Back writes an
// adapter's entry to that adapter after the usual question; Versions…
// shows its entry's versions. The table follows the list as it changes,
// another program's edit included.
#include "window/MainWindow.h"

#include "config/Sipura.h"
#include "dialogs/AdaptersTableDialog.h"
#include "fleet/EntryRename.h"
#include "platform/Platform.h"
#include "store/EntryVersions.h"

#include <stdexcept>

int TMainWindow::EntryRowOf(const std::string& name) const
{
    const std::string file = name + std::string(EntryExtension);
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryFile(i) == file)
            return i;
    return -1;
}

void TMainWindow::RenameListedAdapter(const std::string& name, const std::string& newName)
{
    const std::string file = EntryPathsOf(".", name).File, newFile = EntryPathsOf(".", newName).File;
    RenameEntryAndAdapter(".", file, newFile);
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryFile(i) == file)
            SetEntry(i, newName, newFile);
    // What this session knows of the adapter goes with it.
    if (auto result = AdapterResults.extract(name))
        AdapterResults[newName] = std::move(result.mapped());
    if (auto scanned = ScannedAdapters.extract(name))
        ScannedAdapters[newName] = std::move(scanned.mapped());
    SetStatusText(name + " renamed to " + newName);
    CommitHistory("Rename (window)");
    LoadAdapterList();
}

void TMainWindow::ShowAdaptersDialog()
{
    LoadAdapterList();
    TAdaptersTableHost host;
    host.Adapters = [this] { return Adapters ? Adapters->Adapters() : std::vector<TAdapterLine>(); };
    host.LastResult = [this](const std::string& name) {
        const auto result = AdapterResults.find(name);
        if (result == AdapterResults.end())
            return std::string();
        return result->second.Ok ? ChangeText(result->second) : "failed: " + result->second.Error;
    };
    host.Scanned = [this](const std::string& name) {
        const auto found = ScannedAdapters.find(name);
        return found == ScannedAdapters.end() ? TAdapterInventory() : found->second;
    };
    host.Rename = [this](const std::string& name, const std::string& newName) { RenameListedAdapter(name, newName); };
    // The current adapter moves with its line.
    host.ChangeAddress = [this](const std::string& name, const std::string& address, const std::string& page) {
        const TAdapterLine* current = CurrentAdapter();
        const bool wasCurrent = current != nullptr && current->Name == name;
        ChangeAdapterAddress(".", name, address, page);
        CommitHistory("Adapters list (window)");
        LoadAdapterList();
        if (const TAdapterLine* changed = Adapters ? Adapters->Find(name) : nullptr; changed && wasCurrent)
            ChooseAdapter(*changed);
    };
    host.Add = [this](const std::string& name, const std::string& address, const std::string& page) {
        AddAdapter(".", name, address, page);
        CommitHistory("Adapters list (window)");
        LoadAdapterList();
    };
    host.Remove = [this](const std::vector<TAdapterLine>& adapters) {
        std::string refused;
        for (const auto& adapter : adapters) {
            try {
                RemoveAdapter(".", adapter.Name);
            } catch (const std::exception& e) {
                refused += (refused.empty() ? "" : "\n") + std::string(e.what());
            }
        }
        CommitHistory("Adapters list (window)");
        LoadAdapterList();
        if (!refused.empty())
            throw std::runtime_error(refused);
    };
    host.BackUp = [this](const std::vector<TAdapterLine>& adapters) { BackUpAdapters(adapters); };
    host.Restart = [this](const std::vector<TAdapterLine>& adapters) { RestartAdapters(adapters); };
    host.ApplyProfile = [this](const std::vector<TAdapterLine>& adapters) { ApplyProfile(adapters); };
    host.MakeCurrent = [this](const TAdapterLine& adapter) { ChooseAdapter(adapter); };
    // Its own adapter becomes the current one: the usual question names it.
    host.WriteEntryBack = [this](const TAdapterLine& adapter) {
        const int row = EntryRowOf(adapter.Name);
        if (row < 0)
            throw std::runtime_error(adapter.Name + " has no entry to write back: back it up first");
        ChooseAdapter(adapter);
        RunHandler([this, row] { SendEntry(row); });
    };
    host.ShowVersions = [this](const TAdapterLine& adapter) {
        const int row = EntryRowOf(adapter.Name);
        if (row < 0)
            throw std::runtime_error(adapter.Name + " has no entry: back it up first");
        RunHandler([this, row] { ShowVersions(row); });
    };
    TAdaptersTableDialog dialog(std::move(host), this);
    // Read again once the edit that changed the list is done.
    connect(this, &TMainWindow::AdapterListChanged, &dialog, &TAdaptersTableDialog::Refill, Qt::QueuedConnection);
    dialog.exec();
}
