// Adapters > "Apply Profile to Adapters…" (and the Adapters table's "Apply
// Profile to Selected…"): the dialog of dialogs/ApplyProfileDialog given
// the folder's list (or the adapters chosen in the table), the window's login
// (asked on the window's thread, each run of the dialog a run of its own,
// a password to remember kept once its adapter took it) and the entry list
// to bring up to date
// after each run. A wait for another program's writer is not shown from
// the dialog's workers.
#include "window/MainWindow.h"

#include "dialogs/ApplyProfileDialog.h"
#include "platform/ExchangeRunner.h"
#include "platform/Platform.h"
#include "store/EntryLock.h"

#include <QAction>
#include <QMenu>

void TMainWindow::SetUpApplyProfile()
{
    ApplyProfileAction = new QAction("Apply &Profile to Adapters…", this);
    ApplyProfileAction->setEnabled(false);
    AdaptersMenuBar->addAction(ApplyProfileAction);
    connect(ApplyProfileAction, &QAction::triggered, this, [this] { RunHandler([this] { ApplyProfile(); }); });
}

void TMainWindow::ApplyProfile()
{
    LoadAdapterList();
    if (!Adapters || Adapters->Empty())
        return;
    ApplyProfile(Adapters->Adapters());
}

void TMainWindow::ApplyProfile(const std::vector<TAdapterLine>& adapters)
{
    if (adapters.empty())
        return;
    TApplyProfileHost host;
    host.Adapters = adapters;
    host.DefaultPage = std::string(DefaultPagePath);
    host.Login = RunLogin();
    host.RunStarting = [this] { Login.StartRun(); };
    host.AdapterEnded = [this](const TApplyAdapter& adapter) {
        Login.AdapterDone(adapter.Adapter.Address,
                          adapter.State != TApplyState::Failed && adapter.State != TApplyState::NotAsked);
    };
    host.EntriesChanged = [this] { FolderChanged(); };
    SetEntryLockWait(std::chrono::seconds(30), nullptr);
    TApplyProfileDialog dialog(std::move(host), this);
    dialog.exec();
    InstallEntryLockWait();
    CommitHistory("Apply Profile (window)", Adapters ? std::optional<std::size_t>(Adapters->Size()) : std::nullopt);
}
