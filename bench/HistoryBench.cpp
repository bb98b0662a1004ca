// The history's figures: `dovrani-cli changes --since` over a folder of
// 1,000 adapters with 30 nightly states each, the last night's page kept
// (goal: under 2 s), and the bytes the history adds per state (goal: under
// 1 KB). The folder is laid out as 30 nights of backups leave it: each
// night a version of the state before and a line of the history.
//
//   history_bench [ADAPTERS [STATES [FOLDER]]]   (default 1000 30, in the temporary folder)
#include "AdapterPage.h"
#include "CliProcess.h"
#include "config/Sipura.h"
#include "store/EntryHistory.h"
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
using namespace std::chrono;

// Builds a folder of adapters with a history of nightly states on disk, then times `changes
// --since` over it for the last day and for the last week.
int main(int argc, char** argv)
{
    const int adapters = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int states = argc > 2 ? std::atoi(argv[2]) : 30;
    const fs::path base = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    // The process number in the folder's name keeps runs started side by side from sharing a
    // folder.
    const fs::path folder = base / ("dovrani-history-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    TSipura config;
    config.Data = MakeAdapterPage();
    config.ParsePage();
    // Compressed once and written unchanged as every adapter's kept page.
    const std::string page = CompressPage(config.Data);
    // Each night one setting differs: the first field's value.
    const auto night = [&](int n) {
        TSipura copy = config;
        copy.Values.begin()->Value = "night " + std::to_string(n);
        return copy.SaveToText();
    };
    // contents[n] is night n's entry, shared by every adapter, so each adapter's history holds the
    // same states in the same order.
    std::vector<std::string> contents;
    for (int n = 0; n < states; ++n)
        contents.push_back(night(n));

    const auto today = floor<seconds>(system_clock::now());
    std::uintmax_t historyBytes = 0;
    for (int i = 0; i < adapters; ++i) {
        const std::string file = "adapter" + std::to_string(i) + ".Sipura";
        const fs::path versions = folder / "Versions" / file;
        fs::create_directories(versions);
        std::string history;
        for (int n = 0; n < states; ++n) {
            THistoryRecord record;
            // Night n is kept states-1-n days before now, less an hour: with 30 states, night 29
            // falls an hour ago and night 0 twenty-nine days and an hour ago. So the 24h window
            // takes only the last night, and 7d takes nights 23 to 29.
            record.Kept = today - days(states - 1 - n) - hours(1);
            // The read comes two seconds before the state is kept.
            record.Read = record.Kept - seconds(2);
            record.Cause = "backup";
            record.State = ContentHash(contents[n]);
            record.Address = "127.0.0." + std::to_string(2 + i % 200) + ":" + std::to_string(8000 + i);
            record.Mac = "00:0E:08:DF:60:AE";
            // Night 0 has no state before it, so it gets no Before file; each later night writes
            // the previous night's content as its own file in Versions, named by the kept time in
            // UTC.
            if (n > 0) {
                const std::time_t kept = system_clock::to_time_t(record.Kept);
                std::tm parts{};
                ::gmtime_r(&kept, &parts);
                char name[64];
                std::strftime(name, sizeof name, "%Y%m%dT%H%M%SZ-0001.Sipura", &parts);
                record.Before = name;
                record.BeforeState = ContentHash(contents[n - 1]);
                std::ofstream(versions / name, std::ios::binary) << contents[n - 1];
            }
            // Records are appended in night order, so the History file runs oldest first.
            history += FormatRecord(record);
        }
        std::ofstream(versions / "History", std::ios::binary) << history;
        // Only the History lines are counted here, not the version files beside them.
        historyBytes += history.size();
        // The live entry holds the last night's content, which matches the last record's State.
        std::ofstream(folder / file, std::ios::binary) << contents.back();
        std::ofstream(TKeptPages(folder.string()).CurrentPath(file), std::ios::binary) << page;
    }
    std::printf("%d adapters with %d nightly states each in %s\n", adapters, states, base.c_str());
    // The bytes are divided by one record per adapter per night: 1,000 adapters times 30 nights
    // makes 30,000 records.
    std::printf("  history: %.0f bytes per state (goal: under 1024)\n",
                static_cast<double>(historyBytes) / (static_cast<double>(adapters) * states));

    for (const char* since : {"24h", "7d"}) {
        // The two readings are taken around the command, and their difference is the processor
        // time of the child processes that ended in between.
        struct rusage before {}, after {};
        ::getrusage(RUSAGE_CHILDREN, &before);
        const auto start = steady_clock::now();
        TCliResult result = RunCli(DOVRANI_CLI, {"changes", "--since", since, "--json"}, folder.string());
        const duration<double> took = steady_clock::now() - start;
        ::getrusage(RUSAGE_CHILDREN, &after);
        if (result.Status != 0) {
            std::fprintf(stderr, "changes failed (%d): %s", result.Status, result.Err.c_str());
            return 1;
        }
        const auto secondsOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        const double cpu = secondsOf(after.ru_utime) - secondsOf(before.ru_utime) + secondsOf(after.ru_stime)
                           - secondsOf(before.ru_stime);
        // Each output line is counted as one change.
        const auto lines = std::count(result.Out.begin(), result.Out.end(), '\n');
        std::printf("  changes --since %-4s %6ld changes  %6.2f s (processor %.2f s; goal: under 2 s)\n", since,
                    static_cast<long>(lines), took.count(), cpu);
    }
    fs::remove_all(folder);
    return 0;
}
