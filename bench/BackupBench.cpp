// dovrani-cli backup over many simulated adapters on loopback, each
// answering after 100 ms: one simulator process stands for all of them (it
// answers every connection on a thread of its own). Prints the time with
// --jobs 1 and --jobs 32 side by side, and the peak memory of the command
// at 200 and at 1,000 adapters.
//
//   backup_bench [ADAPTERS [FOLDER]]   (default 200, in the temporary folder)
//
// Every entry is written durably (synced before it replaces the old one),
// so on a disk the figures include one sync per adapter; a FOLDER on tmpfs
// (/dev/shm) leaves the disk out.
#include "CliProcess.h"
#include "SimulatorProcess.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TRun {
    double Seconds = 0;
    long MaxResidentKiB = 0;
};

TRun Backup(const fs::path& folder, const std::string& address, int adapters, int jobs)
{
    {
        std::ofstream list(folder / "devices");
        for (int i = 0; i < adapters; ++i)
            list << "adapter" << i << " " << address << "\n";
    }
    fs::remove_all(folder / "saved");
    // The disk finishes the removal (and the run before) before the clock
    // starts, so that no run pays for another's writes.
    ::sync();
    auto start = std::chrono::steady_clock::now();
    TCliResult result = RunCli(DOVRANI_CLI,
                               {"backup", "--list", "devices", "--dir", "saved", "--jobs", std::to_string(jobs)},
                               folder.string(), {{"DOVRANI_PASSWORD", ""}});
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result.Status != 0) {
        std::fprintf(stderr, "backup failed (%d): %s", result.Status, result.Err.c_str());
        std::exit(1);
    }
    return {took.count(), result.MaxResidentKiB};
}

} // namespace

int main(int argc, char** argv)
{
    const int adapters = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const fs::path folder = base / ("dovrani-backup-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--delay", "100"});
        std::printf("backup of %d adapters answering after 100 ms (one simulator on loopback), entries in %s\n",
                    adapters, base.c_str());
        TRun one = Backup(folder, simulator.Address(), adapters, 1);
        TRun many = Backup(folder, simulator.Address(), adapters, 32);
        std::printf("  --jobs 1:  %7.2f s  peak %ld KiB\n", one.Seconds, one.MaxResidentKiB);
        std::printf("  --jobs 32: %7.2f s  peak %ld KiB\n", many.Seconds, many.MaxResidentKiB);
        std::printf("  speed-up:  %7.1fx (goal 20x)\n", one.Seconds / many.Seconds);

        std::printf("peak memory with --jobs 32 by list length\n");
        for (int count : {200, 1000}) {
            TRun run = Backup(folder, simulator.Address(), count, 32);
            std::printf("  %5d adapters: %7.2f s  peak %ld KiB\n", count, run.Seconds, run.MaxResidentKiB);
        }
    }
    fs::remove_all(folder);
    return 0;
}
