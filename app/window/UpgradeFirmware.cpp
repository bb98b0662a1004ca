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
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QProgressDialog>

#include <set>
#include <thread>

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
}

void TMainWindow::RestartAdapters(const std::vector<TAdapterLine>& adapters)
{
    TBoxExtras question;
    question.Default = TAnswer::No;
    question.Informative = "Their calls drop while they restart. Each is waited for until it answers again.";
    if (ShowMessageBox("Restart " + Counted(adapters.size(), "adapter") + "?", TMsgKind::Confirmation, question)
        != TAnswer::Yes)
        return;
    TFleetRun run(adapters, static_cast<unsigned>(std::min<std::size_t>(adapters.size(), 16)));
    QProgressDialog progress("Restarting adapters…", "Cancel", 0, static_cast<int>(adapters.size()), this);
    progress.setWindowTitle("Restart");
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    std::set<std::string> underWay;
    std::size_t finished = 0;
    const auto showState = [&] {
        std::string text = "Answering again: " + std::to_string(finished) + " of " + std::to_string(adapters.size());
        if (run.Stopped())
            text += "; stopping after the adapters under way";
        for (const auto& name : underWay)
            text += "\nRestarting " + name;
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
    std::thread worker([&] {
        run.Run(
            [&](TDeviceHttp& http, const TAdapterLine& adapter) {
                http.Credentials = login;
                return RestartAdapter(http, adapter, std::string(DefaultPagePath), RestartWait);
            },
            [&](std::size_t, const TAdapterLine& adapter) {
                QMetaObject::invokeMethod(&relay, [&, shown = AdapterTitle(adapter)] {
                    underWay.insert(shown);
                    showState();
                });
            },
            [&](const TFleetResult& result) {
                QMetaObject::invokeMethod(&relay, [&, shown = AdapterTitle(result.Adapter)] {
                    underWay.erase(shown);
                    ++finished;
                    progress.setValue(static_cast<int>(finished));
                    showState();
                });
            });
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    QCoreApplication::sendPostedEvents(&relay);
    progress.hide();

    const std::vector<TFleetResult> results = run.Results();
    std::size_t back = 0;
    TBoxExtras extras;
    for (const auto& result : results) {
        back += result.Ok ? 1 : 0;
        extras.Informative += (extras.Informative.empty() ? "" : "\n") + Printable(result.Adapter.Name) + ": "
                              + (result.Ok ? "restarted and answering again" : "FAILED: " + result.Error);
    }
    const std::string summary = (run.Stopped() ? "Stopped: restarted " : "Restarted ") + std::to_string(back) + " of "
                                + Counted(adapters.size(), "adapter");
    SetStatusText(summary);
    ShowMessageBox(summary, back == adapters.size() ? TMsgKind::Notice : TMsgKind::Error, extras);
}
