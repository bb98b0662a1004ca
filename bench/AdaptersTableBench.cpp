// The Adapters table (Adapters > All Adapters…) over 1,000 listed adapters,
// each backed up twice with its kept page (the real dialog on Qt's
// offscreen platform unless another is chosen): from the command to the
// dialog shown; from the command until what every entry tells (product,
// software, MAC address, last backup, last change) is read and shown; and
// one keystroke in the filter, the rows filtered and painted.
#include "AdapterPage.h"
#include "dialogs/AdaptersTableDialog.h"
#include "platform/Platform.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int Adapters = 1000;

// A working directory listing the adapters, each with an entry, one
// version and kept pages.
class TWorkDir {
public:
    TWorkDir() : Previous(fs::current_path())
    {
        const fs::path work = fs::path(Root.path().toStdString());
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((work / "config").string()));
        fs::current_path(work);
        TSipura sipura;
        sipura.Values = MakeAdapterFields(1);
        const std::string entry = sipura.SaveToText();
        std::string list;
        TEntryVersions store(".");
        for (int i = 0; i < Adapters; ++i) {
            char mac[16];
            std::snprintf(mac, sizeof mac, "000E08%06X", i);
            const std::string name = "SPA-" + std::to_string(100000 + i);
            list += name + " 10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 2) + "\n";
            const std::string page = CompressPage(RenderAdapterPage(sipura.Values, TAdapterModel::Phone, mac));
            store.Replace(name + ".Sipura", entry, page, TStateSource::Now(TKeptCause::Backup));
            store.Replace(name + ".Sipura", entry + "9=changed\r\n", page, TStateSource::Now(TKeptCause::Backup));
        }
        std::ofstream("Adapters.list", std::ios::binary) << list;
    }
    ~TWorkDir() { fs::current_path(Previous); }

private:
    QTemporaryDir Root;
    fs::path Previous;
};

TWorkDir& Work()
{
    static TWorkDir work;
    return work;
}

void OpenTable(benchmark::State& state, bool untilRead)
{
    Work();
    auto form = std::make_unique<TMainWindow>();
    int rows = 0;
    QString product;
    for (auto _ : state) {
        // Closed as soon as its event loop runs, that is once it is shown,
        // or once every entry was read.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TAdaptersTableDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            while (untilRead && dialog->Reading())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents();
            rows = dialog->Shown().rowCount();
            product = dialog->Shown().index(Adapters - 1, ProductColumn).data().toString();
            dialog->close();
        });
        form->AdaptersDialogAction->trigger();
    }
    if (rows != Adapters)
        state.SkipWithError("the table did not show every adapter");
    if (untilRead && product != "SPA-3000")
        state.SkipWithError("the table did not show what the entries tell");
}

void BM_OpenAdaptersTable(benchmark::State& state)
{
    OpenTable(state, false);
}

void BM_OpenAdaptersTableUntilRead(benchmark::State& state)
{
    OpenTable(state, true);
}

// One character typed or taken back in the filter, the view painted.
void BM_FilterKeystroke(benchmark::State& state)
{
    Work();
    TAdaptersTableHost host;
    const auto list = TAdapterList::ReadOfFolder(".");
    host.Adapters = [&list] { return list->Adapters(); };
    TAdaptersTableDialog dialog(std::move(host));
    dialog.show();
    while (dialog.Reading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    QTest::keyClicks(dialog.Filter, "spa-1005");
    QCoreApplication::processEvents();
    bool back = false;
    for (auto _ : state) {
        if (back)
            QTest::keyClick(dialog.Filter, Qt::Key_Backspace);
        else
            QTest::keyClick(dialog.Filter, '5');
        back = !back;
        dialog.repaint();
        QCoreApplication::processEvents();
    }
    if (dialog.Shown().rowCount() < 1)
        state.SkipWithError("the filter showed no row");
}

}  // namespace

BENCHMARK(BM_OpenAdaptersTable)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_OpenAdaptersTableUntilRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
