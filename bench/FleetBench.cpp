// The fleet's figures: `dovrani-cli adapters` over a folder of 1,000 listed
// adapters whose entries have kept pages (goal: under 2 s), and the change
// count a backup adds per adapter, counted between an entry and the
// adapter's new content (goal: under 1 ms).
//
//   fleet_bench [ADAPTERS [FOLDER]]   (default 1000, in the temporary folder)
#include "AdapterPage.h"
#include "CliProcess.h"
#include "compare/ChangedSettings.h"
#include "config/Sipura.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const int adapters = argc > 1 ? std::atoi(argv[1]) : 1000;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const fs::path folder = base / ("dovrani-fleet-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    TSipura config;
    config.Data = MakeAdapterPage();
    config.ParsePage();
    const std::string entry = config.SaveToText();
    const std::string page = CompressPage(config.Data);
    {
        TEntryVersions store(folder.string());
        std::ofstream list(folder / "Adapters.list");
        for (int i = 0; i < adapters; ++i) {
            const std::string name = "adapter" + std::to_string(i);
            list << name << " 127.0.0." << (2 + i % 200) << ":" << (8000 + i) << "\n";
            store.Replace(name + ".Sipura", entry, page, TStateSource::Now(TKeptCause::Backup));
        }
    }
    // On a busy machine the wall time counts other programs' turns; the
    // command's own processor time is shown beside it.
    struct rusage before {}, after {};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto start = std::chrono::steady_clock::now();
    TCliResult result = RunCli(DOVRANI_CLI, {"adapters", "--json"}, folder.string());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result.Status != 0) {
        std::fprintf(stderr, "adapters failed (%d): %s", result.Status, result.Err.c_str());
        return 1;
    }
    ::getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime)
                       - seconds(before.ru_stime);
    std::printf("adapters --json over %d adapters with kept pages: %.3f s (goal under 2 s; processor time %.3f s), "
                "peak %ld KiB\n",
                adapters, took.count(), cpu, result.MaxResidentKiB);

    // Two settings changed, as a backup after someone's edit would count.
    std::string changed = entry;
    changed.replace(changed.find("29064=value+1"), 13, "29064=changed");
    changed.replace(changed.find("29192=value+3"), 13, "29192=altered");
    constexpr int Rounds = 2000;
    std::size_t total = 0;
    const auto countStart = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i)
        total += CountChangedSettings(entry, changed);
    const std::chrono::duration<double, std::milli> counting = std::chrono::steady_clock::now() - countStart;
    std::printf("change count of a %zu-byte entry: %.3f ms per adapter (goal under 1 ms; %zu settings changed)\n",
                entry.size(), counting.count() / Rounds, total / Rounds);
    fs::remove_all(folder);
    return 0;
}
