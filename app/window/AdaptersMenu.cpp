// The Adapters menu (Alt+A): the first nine adapters of the working
// folder's Adapters.list as checkable items (Ctrl+1 to Ctrl+9), choosing one
// making it the current adapter, then "All Adapters… (N)", the whole list as
// a table (AdaptersDialog.cpp); "Back Up All" (Ctrl+B), run through the
// fleet core with a progress dialog; "Apply Profile to Adapters…"
// (ApplyProfile.cpp); "Find on Network…". The list is read again whenever
// the folder changes; the entries' tooltips name their adapters. Other
// fleet commands add their items after the separator that ends the adapters
// (AdaptersEnd).
#include "window/MainWindow.h"
#include "window/FindAdapters.h"

#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "platform/ExchangeRunner.h"
#include "platform/Platform.h"
#include "store/EntryLock.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <QActionGroup>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// The item that opens the table, with the number of adapters listed.
QString AllAdaptersText(std::size_t count)
{
    return QString("&All Adapters… (%1)").arg(count);
}

// Adapters backed up at once by Back Up All.
constexpr unsigned WindowJobs = 4;

// The adapters the menu holds itself; the table holds them all.
constexpr std::size_t MenuAdapters = 9;

// The page path a listed adapter is read at.
std::string PageOf(const TAdapterLine& adapter)
{
    return AdapterPage(adapter, std::string(DefaultPagePath));
}

// A line of the result, as the command line prints it.
std::string ResultText(const TFleetResult& result)
{
    const std::string who = Printable(result.Adapter.Name) + " " + Printable(result.Adapter.Address);
    return result.Ok ? "ok " + who + ": " + ChangeText(result) : "FAILED " + who + ": " + result.Error;
}

// Each changed adapter's changed settings, for Show details; empty when no
// setting changed. A password shows as changed, never its value.
std::string ChangedSettingsText(const std::vector<TFleetResult>& results)
{
    std::string text;
    for (const auto& result : results) {
        if (!result.Ok || result.New || result.Changes.empty())
            continue;
        text += (text.empty() ? "" : "\n") + Printable(result.Adapter.Name) + " " + Printable(result.Adapter.Address)
                + ": " + ChangeText(result);
        for (const auto& change : result.Changes)
            text += "\n  " + Printable(SettingChangeText(change));
    }
    return text;
}

} // namespace

void TMainWindow::SetUpAdaptersMenu()
{
    AdaptersMenuBar = new QMenu("&Adapters", this);
    menuBar()->insertMenu(OptionsMenu->menuAction(), AdaptersMenuBar);
    AdapterChoices = new QActionGroup(this);
    AdapterChoices->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    AdaptersDialogAction = AdaptersMenuBar->addAction(AllAdaptersText(0));
    AdaptersEnd = AdaptersMenuBar->addSeparator();
    BackUpAllAction = AdaptersMenuBar->addAction("&Back Up All");
    BackUpAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    BackUpAllAction->setEnabled(false);
    connect(BackUpAllAction, &QAction::triggered, this, [this] { RunHandler([this] { BackUpAll(); }); });
    connect(AdaptersDialogAction, &QAction::triggered, this, [this] { RunHandler([this] { ShowAdaptersDialog(); }); });
    SetUpApplyProfile();
    SetUpUpgradeFirmware();
    QAction* findAdapters = AdaptersMenuBar->addAction("&Find on Network…");
    connect(findAdapters, &QAction::triggered, this, [this] { RunHandler([this] { ShowFindAdapters(*this); }); });
    AdapterListWatch = new QFileSystemWatcher(this);
    AdapterListWatch->addPath(".");
    connect(AdapterListWatch, &QFileSystemWatcher::directoryChanged, this, [this] { LoadAdapterList(); });
    connect(AdapterListWatch, &QFileSystemWatcher::fileChanged, this, [this] { LoadAdapterList(); });
}

void TMainWindow::LoadAdapterList()
{
    // The folder tells of a list made, replaced or removed; the file of a
    // list written in place.
    const QString listFile = QString::fromLatin1(AdapterListFile.data(), AdapterListFile.size());
    if (AdapterListWatch && !AdapterListWatch->files().contains(listFile) && QFile::exists(listFile))
        AdapterListWatch->addPath(listFile);
    std::optional<TAdapterList> list;
    try {
        list = TAdapterList::ReadOfFolder(".");
    } catch (const std::exception& e) {
        SetStatusText(e.what());
    }
    // The folder changes often; the menu is made again only when the list did.
    const bool same = list.has_value() == Adapters.has_value() && (!list || list->Text() == Adapters->Text());
    Adapters = std::move(list);
    ShowAdapterListNotice();
    if (same && !AdapterChoices->actions().isEmpty() == (Adapters && !Adapters->Empty()))
        return;
    for (QAction* old : AdapterChoices->actions()) {
        AdapterChoices->removeAction(old);
        AdaptersMenuBar->removeAction(old);
        old->deleteLater();
    }
    const std::size_t count = Adapters ? Adapters->Size() : 0;
    for (std::size_t i = 0; i < std::min(count, MenuAdapters); ++i) {
        const TAdapterLine adapter = Adapters->Adapters()[i];
        auto* item = new QAction(ShownText(AdapterTitle(adapter)), AdapterChoices);
        item->setCheckable(true);
        item->setData(static_cast<qulonglong>(i));
        item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
        AdaptersMenuBar->insertAction(AdaptersDialogAction, item);
        connect(item, &QAction::triggered, this, [this, adapter] { RunHandler([this, adapter] { ChooseAdapter(adapter); }); });
    }
    AdaptersDialogAction->setText(AllAdaptersText(count));
    BackUpAllAction->setEnabled(count > 0);
    ApplyProfileAction->setEnabled(count > 0);
    UpgradeFirmwareAction->setEnabled(count > 0);
    ShowAddressInTitle();
    ShowAdapterTooltips();
    emit AdapterListChanged();
}

void TMainWindow::ShowAdapterListNotice()
{
    if (!Adapters || Adapters->BadLines().empty()) {
        AdapterListNotice->hide();
        AdapterListNotice->clear();
        return;
    }
    // Every bad line, by number, text and reason; a long list shows its
    // first few and names them all in the tooltip.
    constexpr std::size_t Shown = 5;
    const auto& bad = Adapters->BadLines();
    const std::string head = std::string(AdapterListFile) + ": " + Counted(bad.size(), "line")
                             + " name no adapter and " + (bad.size() == 1 ? "is" : "are") + " left out:";
    std::string shown = head;
    std::string all = head;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        const std::string line = "\nline " + std::to_string(bad[i].Number) + ": " + bad[i].Text + " (" + bad[i].Reason + ")";
        all += line;
        if (i < Shown)
            shown += line;
    }
    if (bad.size() > Shown)
        shown += "\n… and " + std::to_string(bad.size() - Shown) + " more";
    AdapterListNotice->setText(ShownText(shown));
    AdapterListNotice->setToolTip(ShownText(all));
    AdapterListNotice->show();
}

const TAdapterLine* TMainWindow::CurrentAdapter() const
{
    if (!Adapters)
        return nullptr;
    for (const auto& adapter : Adapters->Adapters())
        if (adapter.Address == DeviceAddress && PageOf(adapter) == DevicePage)
            return &adapter;
    return nullptr;
}

void TMainWindow::ChooseAdapter(const TAdapterLine& adapter)
{
    if (adapter.Address != DeviceAddress || PageOf(adapter) != DevicePage)
        AdapterPostUrl.clear();
    DeviceAddress = adapter.Address;
    DevicePage = PageOf(adapter);
    ShowAddressInTitle();
}

// Checks the current adapter's item; called with the title.
void TMainWindow::ShowCurrentAdapter()
{
    if (!AdapterChoices)
        return;
    const TAdapterLine* current = CurrentAdapter();
    for (QAction* item : AdapterChoices->actions())
        item->setChecked(current != nullptr
                         && item->data().toULongLong() == static_cast<qulonglong>(current - Adapters->Adapters().data()));
}

QString TMainWindow::AdapterTooltip(const std::string& file) const
{
    const TAdapterLine* adapter = nullptr;
    if (Adapters && file.size() > EntryExtension.size())
        adapter = Adapters->Find(std::string_view(file).substr(0, file.size() - EntryExtension.size()));
    if (adapter == nullptr || adapter->Name + std::string(EntryExtension) != file)
        return QString();
    return ShownText("Backed up from the adapter " + AdapterTitle(*adapter) + " of Adapters.list");
}

// Once for every row when the list changed; a row made later takes its
// tooltip as it is made.
void TMainWindow::ShowAdapterTooltips()
{
    for (int i = 0; i < EntryList->count(); ++i)
        EntryList->item(i)->setToolTip(AdapterTooltip(EntryFile(i)));
}

bool TMainWindow::ConfirmAdapterOfEntry(int index)
{
    const TAdapterLine* own = nullptr;
    if (Adapters && index >= 0 && index < EntryCount()) {
        const std::string file = EntryFile(index);
        if (file.size() > EntryExtension.size())
            own = Adapters->Find(std::string_view(file).substr(0, file.size() - EntryExtension.size()));
        if (own != nullptr && own->Name + std::string(EntryExtension) != file)
            own = nullptr;
    }
    if (DeviceAddress.empty()) {
        // No adapter is current: a listed adapter's entry goes back to its
        // own adapter (the usual question follows); any other has nowhere to go.
        if (own == nullptr) {
            ShowMessageBox("There is no adapter to write to: set its address in Options > Configuration, or choose"
                           " one in the Adapters menu",
                           TMsgKind::Error);
            return false;
        }
        ChooseAdapter(*own);
        return true;
    }
    if (own == nullptr || (own->Address == DeviceAddress && PageOf(*own) == DevicePage))
        return true;
    // Another adapter is current: the entry's own and the current one are
    // offered, and Cancel is the default.
    const TAdapterLine* current = CurrentAdapter();
    const std::string currentTitle = current ? AdapterTitle(*current) : DeviceAddress;
    TBoxExtras extras;
    extras.YesTitle = AdapterTitle(*own);
    extras.NoTitle = currentTitle;
    extras.WithCancel = true;
    extras.Default = TAnswer::None;
    const TAnswer answer = ShowMessageBox("Write " + own->Name + "'s configuration to " + AdapterTitle(*own)
                                              + " or to " + currentTitle + "?",
                                          TMsgKind::Confirmation, extras);
    if (answer == TAnswer::Yes)
        ChooseAdapter(*own);
    return answer == TAnswer::Yes || answer == TAnswer::No;
}

std::vector<TFleetResult> TMainWindow::BackUpAdapters(const std::vector<TAdapterLine>& adapters)
{
    const TWindowRun run = RunWithProgress(
        adapters, WindowJobs, {"Back Up All", "Backing up adapters…", "Backed up", "Reading"},
        [](TDeviceHttp& http, const TAdapterLine& adapter) {
            TFleetResult result;
            try {
                result = BackUpAdapter(http, adapter, ".", std::string(DefaultPagePath));
            } catch (const DeviceError& e) {
                result.Error = "Unable to get configuration from Sipura: " + Printable(e.what());
            } catch (const std::exception& e) {
                result.Error = Printable(e.what());
            }
            return result;
        },
        [this](const TFleetResult& result) { AdapterResults[result.Adapter.Name] = result; });

    std::vector<TFleetResult> results = run.Results;
    const TFleetCounts counts = CountResults(results, adapters.size());
    const std::string summary = BackupSummary(counts, run.Stopped);
    TBoxExtras extras;
    for (const auto& result : results)
        extras.Informative += (extras.Informative.empty() ? "" : "\n") + ResultText(result);
    const std::string changed = ChangedSettingsText(results);
    if (!changed.empty())
        extras.ShowDetails = [changed] {
            TBoxExtras list;
            list.Informative = changed;
            ShowMessageBox("Settings changed since the last backup", TMsgKind::Notice, list);
        };
    SetStatusText(summary);
    CommitHistory(adapters.size() == (Adapters ? Adapters->Size() : 0) ? "Back Up All (window)" : "Back Up Selected (window)",
                  adapters.size());
    // The rows follow the entries made.
    FolderChanged();
    ShowMessageBox(summary, counts.Saved == counts.Total ? TMsgKind::Notice : TMsgKind::Error, extras);
    return results;
}

TCredentialsProvider TMainWindow::RunLogin()
{
    auto oneAtATime = std::make_shared<std::mutex>();
    const TCredentialsProvider answer =
        Exchanges->OnOwnThread([this](const TCredentialRequest& request) { return Login.Answer(request); });
    return [oneAtATime, answer](const TCredentialRequest& request) {
        const std::lock_guard<std::mutex> lock(*oneAtATime);
        return answer(request);
    };
}

void TMainWindow::BackUpAll()
{
    LoadAdapterList();
    if (!Adapters || Adapters->Empty())
        return;
    // A copy: the list may be read again while the run goes on.
    const std::vector<TAdapterLine> adapters = Adapters->Adapters();
    BackUpAdapters(adapters);
}
