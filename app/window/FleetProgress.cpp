// A run over many adapters from the window: the fleet core's run on a
// thread of its own while a progress dialog shows the adapters done and
// those under way, Cancel starting no more. Back Up All and Restart share it.
#include "window/MainWindow.h"

#include "platform/Platform.h"
#include "store/EntryLock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>

#include <set>
#include <thread>

TMainWindow::TWindowRun TMainWindow::RunWithProgress(const std::vector<TAdapterLine>& adapters, unsigned jobs,
                                                     const TProgressTexts& texts, const TFleetRun::TWork& work,
                                                     const std::function<void(const TFleetResult&)>& done)
{
    TFleetRun run(adapters, jobs);
    QProgressDialog progress(ShownText(texts.Label), "Cancel", 0, static_cast<int>(adapters.size()), this);
    progress.setWindowTitle(ShownText(texts.Title));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    std::set<std::string> underWay;
    std::size_t finished = 0;
    const auto showState = [&] {
        std::string text = texts.Done + " " + std::to_string(finished) + " of " + std::to_string(adapters.size());
        if (run.Stopped())
            text += "; stopping after the adapters under way";
        for (const auto& name : underWay)
            text += "\n" + texts.UnderWay + " " + name;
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
    Login.StartRun();
    const TCredentialsProvider login = RunLogin();
    // A wait for another program's writer is not shown from the workers.
    SetEntryLockWait(std::chrono::seconds(30), nullptr);
    std::thread worker([&] {
        run.Run(
            [&](TDeviceHttp& http, const TAdapterLine& adapter) {
                http.Credentials = login;
                return work(http, adapter);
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
                    if (done)
                        done(result);
                    Login.AdapterDone(result.Adapter.Address, result.Ok);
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
    return {run.Results(), run.Stopped()};
}
