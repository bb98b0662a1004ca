// The Adapters menu (Alt+A): the adapters of the working folder's
// Adapters.list as checkable items (Ctrl+1 to Ctrl+9 for the first nine),
// choosing one making it the current adapter; "Back Up All" (Ctrl+B), run
// through the fleet core with a progress dialog; "Apply Profile to
// Adapters…" (ApplyProfile.cpp); "Adapters…". The list is
// read again whenever the folder changes. Other fleet commands add their
// items after the separator that ends the adapters (AdaptersEnd).
#include "window/MainWindow.h"
#include "window/FindAdapters.h"

#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "platform/ExchangeRunner.h"
#include "platform/Platform.h"
#include "store/EntryLock.h"
#include "text/Printable.h"

#include <QAbstractItemModel>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>

#include <algorithm>
#include <set>
#include <thread>

namespace {

// Adapters backed up at once by Back Up All.
constexpr unsigned WindowJobs = 4;

// The page path a listed adapter is read at.
std::string PageOf(const TAdapterLine& adapter)
{
    return adapter.PagePath.empty() ? std::string(DefaultPagePath) : adapter.PagePath;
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
    AdaptersEnd = AdaptersMenuBar->addSeparator();
    AdaptersEnd->setVisible(false);
    BackUpAllAction = AdaptersMenuBar->addAction("&Back Up All");
    BackUpAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    BackUpAllAction->setEnabled(false);
    AdaptersDialogAction = AdaptersMenuBar->addAction("A&dapters…");
    connect(BackUpAllAction, &QAction::triggered, this, [this] { RunHandler([this] { BackUpAll(); }); });
    connect(AdaptersDialogAction, &QAction::triggered, this, [this] { RunHandler([this] { ShowAdaptersDialog(); }); });
    QAction* findAdapters = AdaptersMenuBar->addAction("&Find on Network…");
    connect(findAdapters, &QAction::triggered, this, [this] { RunHandler([this] { ShowFindAdapters(*this); }); });
    SetUpApplyProfile();
    // Rows made later (a fetch, the folder watch) name their adapters too.
    connect(EntryList->model(), &QAbstractItemModel::rowsInserted, this, [this] { ShowAdapterTooltips(); });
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
    if (same && !AdapterChoices->actions().isEmpty() == (Adapters && !Adapters->Empty()))
        return;
    for (QAction* old : AdapterChoices->actions()) {
        AdapterChoices->removeAction(old);
        AdaptersMenuBar->removeAction(old);
        old->deleteLater();
    }
    const std::size_t count = Adapters ? Adapters->Size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TAdapterLine adapter = Adapters->Adapters()[i];
        auto* item = new QAction(ShownText(AdapterTitle(adapter)), AdapterChoices);
        item->setCheckable(true);
        item->setData(static_cast<qulonglong>(i));
        if (i < 9)
            item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
        AdaptersMenuBar->insertAction(AdaptersEnd, item);
        connect(item, &QAction::triggered, this, [this, adapter] { RunHandler([this, adapter] { ChooseAdapter(adapter); }); });
    }
    AdaptersEnd->setVisible(count > 0);
    BackUpAllAction->setEnabled(count > 0);
    ApplyProfileAction->setEnabled(count > 0);
    ShowAddressInTitle();
    ShowAdapterTooltips();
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

void TMainWindow::ShowAdapterTooltips()
{
    for (int i = 0; i < EntryList->count(); ++i) {
        const std::string file = EntryFile(i);
        const TAdapterLine* adapter = nullptr;
        if (Adapters && file.size() > EntryExtension.size())
            adapter = Adapters->Find(std::string_view(file).substr(0, file.size() - EntryExtension.size()));
        if (adapter != nullptr && adapter->Name + std::string(EntryExtension) != file)
            adapter = nullptr;
        EntryList->item(i)->setToolTip(
            adapter ? ShownText("Backed up from the adapter " + AdapterTitle(*adapter) + " of Adapters.list") : QString());
    }
}

bool TMainWindow::ConfirmAdapterOfEntry(int index)
{
    if (!Adapters || index < 0 || index >= EntryCount())
        return true;
    const std::string file = EntryFile(index);
    const TAdapterLine* adapter = nullptr;
    for (const auto& listed : Adapters->Adapters())
        if (listed.Name + std::string(EntryExtension) == file)
            adapter = &listed;
    if (adapter == nullptr || (adapter->Address == DeviceAddress && PageOf(*adapter) == DevicePage))
        return true;
    TBoxExtras extras;
    extras.Default = TAnswer::No;
    return ShowMessageBox(adapter->Name + " was read from " + adapter->Address + "; write it to " + DeviceAddress + "?",
                          TMsgKind::Confirmation, extras)
           == TAnswer::Yes;
}

std::vector<TFleetResult> TMainWindow::BackUpAdapters(const std::vector<TAdapterLine>& adapters)
{
    TFleetRun run(adapters, WindowJobs);
    QProgressDialog progress("Backing up adapters…", "Cancel", 0, static_cast<int>(adapters.size()), this);
    progress.setWindowTitle("Back Up All");
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    std::set<std::string> underWay;
    std::size_t finished = 0;
    const auto showState = [&] {
        std::string text = "Backed up " + std::to_string(finished) + " of " + std::to_string(adapters.size());
        if (run.Stopped())
            text += "; stopping after the adapters under way";
        for (const auto& name : underWay)
            text += "\nReading " + name;
        progress.setLabelText(ShownText(text));
    };
    connect(&progress, &QProgressDialog::canceled, this, [&] {
        run.Stop();
        showState();
    });

    // The workers tell the window through `relay`: what is still queued for
    // it when it goes is dropped.
    QObject relay;
    QEventLoop loop;
    const TCredentialsProvider login =
        Exchanges->OnOwnThread([this](const TCredentialRequest& request) { return Login.Answer(request); });
    // A wait for another program's writer is not shown from the workers.
    SetEntryLockWait(std::chrono::seconds(30), nullptr);
    std::thread worker([&] {
        run.Run(
            [&](TDeviceHttp& http, const TAdapterLine& adapter) {
                http.Credentials = login;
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
            [&](std::size_t, const TAdapterLine& adapter) {
                QMetaObject::invokeMethod(&relay, [&, shown = AdapterTitle(adapter)] {
                    underWay.insert(shown);
                    showState();
                });
            },
            [&](const TFleetResult& result) {
                QMetaObject::invokeMethod(&relay, [&, result] {
                    underWay.erase(AdapterTitle(result.Adapter));
                    ++finished;
                    AdapterResults[result.Adapter.Name] = result;
                    progress.setValue(static_cast<int>(finished));
                    showState();
                });
            });
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    QCoreApplication::sendPostedEvents(&relay);
    InstallEntryLockWait();
    progress.hide();

    std::vector<TFleetResult> results = run.Results();
    const TFleetCounts counts = CountResults(results, adapters.size());
    const std::string summary = BackupSummary(counts, run.Stopped());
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
    // The rows follow the entries made.
    FolderChanged();
    ShowMessageBox(summary, counts.Saved == counts.Total ? TMsgKind::Notice : TMsgKind::Error, extras);
    return results;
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
