// Adapters > "Upgrade Firmware…": the dialog of
// dialogs/UpgradeFirmwareDialog given the folder's list, the window's login
// (asked on the window's thread) and the entry list to bring up to date
// after each run; and the Adapters… table's Restart: the selected adapters
// asked to restart, after one question, each waited for with a progress
// dialog whose Cancel starts no more. A wait for another program's writer
// is not shown from the workers.
#include "window/MainWindow.h"

#include "dialogs/UpgradeFirmwareDialog.h"
#include "fleet/AdapterRestart.h"
#include "fleet/FleetRun.h"
#include "platform/ExchangeRunner.h"
#include "platform/Platform.h"
#include "store/EntryLock.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <QAction>
#include <QMenu>


namespace {

// How long a restarted adapter may take to answer again.
constexpr std::chrono::seconds RestartWait{120};

} // namespace

void TMainWindow::SetUpUpgradeFirmware()
{
    UpgradeFirmwareAction = new QAction("&Upgrade Firmware…", this);
    UpgradeFirmwareAction->setEnabled(false);
    AdaptersMenuBar->addAction(UpgradeFirmwareAction);
    connect(UpgradeFirmwareAction, &QAction::triggered, this, [this] { RunHandler([this] { UpgradeFirmware(); }); });
}

void TMainWindow::UpgradeFirmware()
{
    LoadAdapterList();
    if (!Adapters || Adapters->Empty())
        return;
    TUpgradeFirmwareHost host;
    host.Adapters = Adapters->Adapters();
    host.DefaultPage = std::string(DefaultPagePath);
    host.Login = Exchanges->OnOwnThread([this](const TCredentialRequest& request) { return Login.Answer(request); });
    host.EntriesChanged = [this] { FolderChanged(); };
    SetEntryLockWait(std::chrono::seconds(30), nullptr);
    TUpgradeFirmwareDialog dialog(std::move(host), this);
    dialog.exec();
    InstallEntryLockWait();
    CommitHistory("Upgrade Firmware (window)", Adapters ? std::optional<std::size_t>(Adapters->Size()) : std::nullopt);
}

void TMainWindow::RestartAdapters(const std::vector<TAdapterLine>& adapters)
{
    TBoxExtras question;
    question.Default = TAnswer::No;
    question.Informative = "Their calls drop while they restart. Each is waited for until it answers again.";
    if (ShowMessageBox("Restart " + Counted(adapters.size(), "adapter") + "?", TMsgKind::Confirmation, question)
        != TAnswer::Yes)
        return;
    const TWindowRun run = RunWithProgress(
        adapters, static_cast<unsigned>(std::min<std::size_t>(adapters.size(), 16)),
        {"Restart", "Restarting adapters…", "Answering again:", "Restarting"},
        [](TDeviceHttp& http, const TAdapterLine& adapter) {
            return RestartAdapter(http, adapter, std::string(DefaultPagePath), RestartWait);
        },
        {});

    const std::vector<TFleetResult>& results = run.Results;
    std::size_t back = 0;
    TBoxExtras extras;
    for (const auto& result : results) {
        back += result.Ok ? 1 : 0;
        extras.Informative += (extras.Informative.empty() ? "" : "\n") + Printable(result.Adapter.Name) + ": "
                              + (result.Ok ? "restarted and answering again" : "FAILED: " + result.Error);
    }
    const std::string summary = (run.Stopped ? "Stopped: restarted " : "Restarted ") + std::to_string(back) + " of "
                                + Counted(adapters.size(), "adapter");
    SetStatusText(summary);
    ShowMessageBox(summary, back == adapters.size() ? TMsgKind::Notice : TMsgKind::Error, extras);
}
