// The history repository's figures: the commit after a backup of 1,000
// adapters of which 10 changed (goal: under 1 s added), history restore of
// 200 adapters with 30 states each (goal: under 10 s), and the repository's
// size after 30 nightly backups of 200 adapters with 5% changing each night
// (goal: under 5 MB). The states are kept as a backup keeps them
// (TEntryVersions::Replace) with adapter-sized entries.
//
//   git_history_bench [FOLDER]   (default: the temporary folder; /dev/shm leaves the disk out)
#include "AdapterPage.h"
#include "config/Sipura.h"
#include "git/HistoryCommit.h"
#include "git/HistoryRepository.h"
#include "git/HistoryRestore.h"
#include "store/EntryVersions.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

TSipura Config()
{
    TSipura config;
    config.Data = MakeAdapterPage();
    config.ParsePage();
    return config;
}

// Adapter `i`'s entry on night `n`: one setting differs from night to night
// and from adapter to adapter.
std::string Entry(const TSipura& config, int i, int n)
{
    TSipura copy = config;
    copy.Values.begin()->Value = "adapter " + std::to_string(i) + " night " + std::to_string(n);
    return copy.SaveToText();
}

void Keep(TEntryVersions& store, int i, const std::string& content, sys_seconds read)
{
    store.Replace("adapter" + std::to_string(i) + ".Sipura", content, std::nullopt,
                  {TKeptCause::Backup, read, "127.0.0." + std::to_string(2 + i % 200), "00:0E:08:DF:60:AE",
                   std::nullopt});
}

double Seconds(steady_clock::time_point since)
{
    return duration<double>(steady_clock::now() - since).count();
}

std::uintmax_t Bytes(const fs::path& folder, bool onDisk)
{
    std::uintmax_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            total += onDisk ? ((item.file_size() + 4095) / 4096) * 4096 : item.file_size();
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path base = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path())
                          / ("dovrani-git-bench-" + std::to_string(::getpid()));
    fs::create_directories(base);
    const TSipura config = Config();
    const auto now = floor<seconds>(system_clock::now());

    // 1. A backup of 1,000 adapters, 10 changed: the commit after it.
    {
        const std::string folder = (base / "thousand").string();
        fs::create_directories(folder);
        TEntryVersions store(folder);
        for (int i = 0; i < 1000; ++i)
            Keep(store, i, Entry(config, i, 0), now - hours(24));
        InitHistory(folder, std::nullopt);
        for (int i = 0; i < 1000; i += 100)
            Keep(store, i, Entry(config, i, 1), now);
        const auto start = steady_clock::now();
        const THistoryCommit commit = CommitFolder(folder, {"Backup", 1000});
        std::printf("commit after a backup of 1,000 adapters, %zu changed: %.3f s (goal < 1 s)\n", commit.Changed,
                    Seconds(start));
    }

    // 2. and 3. 30 nights of 200 adapters.
    for (const int changing : {200, 10}) {
        const std::string folder = (base / ("nights-" + std::to_string(changing))).string();
        fs::create_directories(folder);
        TEntryVersions store(folder);
        for (int i = 0; i < 200; ++i)
            Keep(store, i, Entry(config, i, 0), now - days(30));
        InitHistory(folder, std::nullopt);
        for (int n = 1; n < 30; ++n) {
            for (int i = 0; i < changing; ++i)
                Keep(store, (i * 200 / changing + n) % 200, Entry(config, i, n), now - days(30 - n));
            CommitFolder(folder, {"Backup", 200});
        }
        const fs::path repository = HistoryRepositoryPath(folder);
        if (changing == 10) {
            std::printf("History.git after 30 nightly backups of 200 adapters, 5%% changing: %.2f MB in files, "
                        "%.2f MB on disk in 4 KiB blocks (goal < 5 MB)\n",
                        Bytes(repository, false) / 1e6, Bytes(repository, true) / 1e6);
            continue;
        }
        const auto start = steady_clock::now();
        const THistoryRestore restored = RestoreHistory(repository.string(), (base / "restored").string());
        std::printf("history restore of 200 adapters x 30 states (%zu states, %zu commits): %.2f s (goal < 10 s)\n",
                    restored.States, restored.Commits, Seconds(start));
    }
    fs::remove_all(base);
    return 0;
}
