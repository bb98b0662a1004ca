// profile --all over a folder of 1,000 entries with kept pages (the
// simulator's page of about 640 settings, each with its own MAC address):
// every profile written into a folder, by MAC address (the page of each
// entry is read twice: first for the addresses, then for the profile) and
// by entry name. The files are synced a batch at a time; the time per entry
// is the time shown divided by 1,000.
#include "AdapterPage.h"
#include "config/Sipura.h"
#include "provision/ProfileExport.h"
#include "store/KeptPages.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int Entries = 1000;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The folder of entries, made once.
const fs::path& EntryFolder()
{
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / ("dovrani-provisioning-bench-" + std::to_string(::getpid()));
        fs::remove_all(made);
        fs::create_directories(made);
        const TSipuraValues fields = MakeAdapterFields();
        TSipura entry;
        entry.Values = fields;
        const std::string text = entry.SaveToText();
        const TKeptPages pages(made.string());
        for (int i = 0; i < Entries; ++i) {
            char mac[13];
            std::snprintf(mac, sizeof mac, "000E08%06X", i);
            const std::string file = "Adapter " + std::to_string(i) + std::string(EntryExtension);
            WriteFile(made / file, text);
            const fs::path page = pages.CurrentPath(file);
            fs::create_directories(page.parent_path());
            WriteFile(page, CompressPage(RenderAdapterPage(fields, TAdapterModel::Phone, mac)));
        }
        return made;
    }();
    return folder;
}

void ExportAll(benchmark::State& state, TProfileNaming naming)
{
    const fs::path out = EntryFolder() / "out";
    fs::create_directories(out);
    std::size_t written = 0;
    for (auto _ : state)
        written = ExportProfiles(EntryFolder().string(), out.string(), naming).Written.size();
    if (written != Entries)
        state.SkipWithError("not every profile was written");
    state.counters["entries"] = Entries;
}

void ProfileAllByMac(benchmark::State& state)
{
    ExportAll(state, TProfileNaming::ByMac);
}
BENCHMARK(ProfileAllByMac)->Unit(benchmark::kSecond)->Iterations(3);

void ProfileAllByName(benchmark::State& state)
{
    ExportAll(state, TProfileNaming::ByName);
}
BENCHMARK(ProfileAllByName)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(EntryFolder());
    return 0;
}
