// Opening the versions dialog of an entry with 1,000 versions of the
// adapter's shape, with the number of settings each changed against the
// entry: from the command to the dialog shown (the real dialog on Qt's
// offscreen platform unless another is chosen). Beside it, the counting
// alone on texts in memory: on the entry text, and by reading both into
// field lists and comparing them.
#include "AdapterPage.h"
#include "compare/ChangedSettings.h"
#include "window/MainWindow.h"
#include "store/EntryVersions.h"
#include "compare/FieldComparison.h"
#include "platform/Platform.h"
#include "config/Sipura.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string EntryFile = "Home.Sipura";

// The entry and `count` versions, each with a few settings of its own.
std::vector<std::string> Contents(int count)
{
    TSipura sipura;
    sipura.Values = MakeAdapterFields(1);
    std::vector<std::string> contents{sipura.SaveToText()};
    const std::size_t fields = sipura.Values.Count();
    for (int i = 0; i < count; ++i) {
        TSipura version = sipura;
        for (std::size_t k = 0; k <= static_cast<std::size_t>(i % 5); ++k)
            version.Values[(i * 37 + k * 101) % fields].Value += " v" + std::to_string(i) + "/100%";
        contents.push_back(version.SaveToText());
    }
    return contents;
}

// A working directory holding the entry and its versions, kept an hour
// apart under the names the store gives them.
class TWorkDir {
public:
    explicit TWorkDir(int count) : Previous(fs::current_path())
    {
        const fs::path work = fs::path(Root.path().toStdString());
        const auto contents = Contents(count);
        std::ofstream(work / EntryFile, std::ios::binary) << contents[0];
        const fs::path versions = work / VersionsFolder / EntryFile;
        fs::create_directories(versions);
        std::time_t time = 1'700'000'000;
        for (int i = 1; i <= count; ++i, time += 3600) {
            std::tm parts{};
            ::gmtime_r(&time, &parts);
            char name[64];
            std::snprintf(name, sizeof name, "%04d%02d%02dT%02d%02d%02dZ-0001.Sipura", parts.tm_year + 1900,
                          parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
            std::ofstream(versions / name, std::ios::binary) << contents[i];
        }
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((work / "config").string()));
        fs::current_path(work);
    }
    ~TWorkDir() { fs::current_path(Previous); }

private:
    QTemporaryDir Root;
    fs::path Previous;
};

void BM_OpenVersionsDialog(benchmark::State& state)
{
    TWorkDir work(static_cast<int>(state.range(0)));
    auto form = std::make_unique<TMainWindow>();
    if (form->EntryCount() != 1) {
        state.SkipWithError("the entry is not listed");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        // Closed as soon as its event loop runs, that is once it is shown.
        QTimer::singleShot(0, [&rows] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                rows = 0;
                if (auto* list = dialog->findChild<QTreeWidget*>())
                    rows = list->topLevelItemCount();
                dialog->close();
            }
        });
        form->ShowVersions(0);
    }
    if (rows != state.range(0))
        state.SkipWithError("the dialog did not show every version");
}

void BM_CountOnEntryText(benchmark::State& state)
{
    const auto contents = Contents(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const TChangedSettings changes(contents[0]);
        std::size_t total = 0;
        for (std::size_t i = 1; i < contents.size(); ++i)
            total += changes.Count(contents[i]);
        benchmark::DoNotOptimize(total);
    }
}

void BM_CountByFieldComparison(benchmark::State& state)
{
    const auto contents = Contents(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TSipura entry, version;
        entry.LoadFromText(contents[0]);
        std::size_t total = 0;
        for (std::size_t i = 1; i < contents.size(); ++i) {
            version.LoadFromText(contents[i]);
            const auto comparison = CompareFields(entry.Values, version.Values);
            total += comparison.Changed + comparison.OnlyLeft + comparison.OnlyRight;
        }
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

BENCHMARK(BM_OpenVersionsDialog)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CountOnEntryText)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountByFieldComparison)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
