// Start-up of the main window in a working directory of one entry file and
// of 10,000 with an Adapters.list of 1,000 adapters (their entries among
// them): from making the windows (the main window reads the settings, lists
// the entries and the adapters) to the main window shown and painted, on
// Qt's offscreen platform unless another is chosen.
#include "window/MainWindow.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/HelpDialog.h"
#include "platform/Platform.h"

#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

void StartUp(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const int adapters = static_cast<int>(state.range(1));
    QTemporaryDir root;
    const fs::path work = fs::path(root.path().toStdString()) / "work";
    fs::create_directory(work);
    for (int i = 0; i < entries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Entry-%05d.Sipura", i);
        std::ofstream(work / name) << "Line1_Volume=5\n";
    }
    std::ofstream list(work / "Adapters.list");
    for (int i = 0; i < adapters; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Entry-%05d 10.0.%d.%d\n", i * entries / adapters, i / 250, i % 250 + 1);
        list << line;
    }
    list.close();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((fs::path(root.path().toStdString()) / "config").string()));
    const fs::path previous = fs::current_path();
    fs::current_path(work);

    for (auto _ : state) {
        auto form = std::make_unique<TMainWindow>();
        auto config = std::make_unique<TSettingsDialog>();
        auto help = std::make_unique<THelpDialog>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()) || form->EntryCount() != entries)
            state.SkipWithError("the window did not come up with every entry");
        QApplication::processEvents();

        state.PauseTiming();
        help.reset();
        config.reset();
        form.reset();
        state.ResumeTiming();
    }
    fs::current_path(previous);
}
BENCHMARK(StartUp)->Args({1, 0})->Args({10000, 1000})->ArgNames({"entries", "adapters"})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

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
