// The versions of one entry with many versions of the adapter's shape:
// listing them; listing and reading every one, as bytes and into a field
// list (what a dialog that counts changed settings does at least); and
// keeping one more version (the cost a refresh adds, synced to disk); and
// many writers refreshing entries of one folder at once, each with its page,
// who wait for each other only while one holds the folder's lock (the real
// time per round over the threads is at most what the lock costs an entry);
// and renaming a listed adapter's entry with all its versions.
#include "AdapterPage.h"
#include "fleet/AdapterList.h"
#include "fleet/EntryRename.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "config/Sipura.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string EntryFile = "Home.Sipura";

std::string EntryContent()
{
    TSipura sipura;
    sipura.Values = MakeAdapterFields(1);
    return sipura.SaveToText();
}

// A folder with one entry and `count` versions kept an hour apart, written
// directly under the names the store gives them.
class Folder {
public:
    explicit Folder(int count)
        : Path(fs::temp_directory_path() / ("dovrani-versions-bench-" + std::to_string(::getpid())))
    {
        fs::remove_all(Path);
        const fs::path versions = Path / VersionsFolder / EntryFile;
        fs::create_directories(versions);
        const std::string content = EntryContent();
        std::ofstream(Path / EntryFile, std::ios::binary) << content;
        std::time_t time = 1'700'000'000;
        for (int i = 0; i < count; ++i, time += 3600) {
            std::tm parts{};
            ::gmtime_r(&time, &parts);
            char name[64];
            std::snprintf(name, sizeof name, "%04d%02d%02dT%02d%02d%02dZ-0001.Sipura", parts.tm_year + 1900,
                          parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
            std::ofstream(versions / name, std::ios::binary) << content << i << "=changed\r\n";
        }
    }
    ~Folder() { fs::remove_all(Path); }

    fs::path Path;
};

void BM_ListVersions(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    TEntryVersions store(folder.Path.string());
    for (auto _ : state) {
        auto versions = store.List(EntryFile);
        benchmark::DoNotOptimize(versions.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListAndReadVersions(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    TEntryVersions store(folder.Path.string());
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& version : store.List(EntryFile))
            bytes += store.Read(EntryFile, version.Name).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ListAndLoadVersions(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    TEntryVersions store(folder.Path.string());
    TSipura sipura;
    for (auto _ : state) {
        std::size_t fields = 0;
        for (const auto& version : store.List(EntryFile)) {
            sipura.LoadFromText(store.Read(EntryFile, version.Name));
            fields += sipura.Values.Count();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReplaceKeepingVersion(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    TEntryVersions store(folder.Path.string());
    const std::string content = EntryContent();
    int round = 0;
    for (auto _ : state)
        store.Replace(EntryFile, content + std::to_string(++round) + "=changed\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
}

void BM_WritersInOneFolder(benchmark::State& state)
{
    static const fs::path shared =
        fs::temp_directory_path() / ("dovrani-writers-bench-" + std::to_string(::getpid()));
    fs::create_directories(shared);
    TEntryVersions store(shared.string());
    const std::string entry = "Adapter" + std::to_string(state.thread_index()) + std::string(EntryExtension);
    const std::string content = EntryContent();
    const std::string page = CompressPage(content);
    int round = 0;
    for (auto _ : state)
        store.Replace(entry, content + std::to_string(++round) + "=changed\r\n", page, TStateSource::Now(TKeptCause::Refresh));
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        state.counters["writers"] = static_cast<double>(state.threads());
}

// A listed adapter's entry with its versions renamed back and forth: the
// entry file, the versions folder and the list line move together.
void BM_RenameListedEntry(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    const std::string where = folder.Path.string();
    AddAdapter(where, "Home", "127.0.0.2");
    std::string from = EntryFile, to = "Reception.Sipura";
    for (auto _ : state) {
        RenameEntryAndAdapter(where, from, to);
        std::swap(from, to);
    }
    state.counters["versions"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_ListVersions)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListAndReadVersions)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListAndLoadVersions)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenameListedEntry)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ReplaceKeepingVersion)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

BENCHMARK(BM_WritersInOneFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Threads(1)->Threads(32);

BENCHMARK_MAIN();
