// dovrani-cli backup of many simulated adapters (each answering after
// 100 ms) whose entries all changed, with an --on-change hook that takes
// 100 ms against none (goal: within 2x).
//
//   hook_bench [ADAPTERS [FOLDER]]   (default 200, in the temporary folder)
#include "CliProcess.h"
#include "SimulatorProcess.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs one backup of the adapters listed in the folder's "devices" file, with "saved" as the --dir
// argument and `extra` appended after the fixed arguments. DOVRANI_PASSWORD is set to empty in the
// child's environment. The folder is the working directory, so the relative names resolve inside
// it.
TCliResult Backup(const fs::path& folder, std::vector<std::string> extra)
{
    std::vector<std::string> arguments = {"backup", "--list", "devices", "--dir", "saved"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunCli(DOVRANI_CLI, arguments, folder.string(), {{"DOVRANI_PASSWORD", ""}});
}

// Changes one value in every entry, so that the next backup finds each
// adapter changed.
void ChangeEntries(const fs::path& folder)
{
    for (const auto& item : fs::directory_iterator(folder / "saved")) {
        if (item.path().extension() != ".Sipura")
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        // Only the first value is altered, by inserting "x" right after its '='. One differing
        // value is enough for the entry to count as changed.
        const std::size_t value = content.find('=');
        content.insert(value + 1, "x");
        std::ofstream(item.path(), std::ios::binary | std::ios::trunc) << content;
    }
    ::sync();
}

double Timed(const fs::path& folder, std::vector<std::string> extra)
{
    // The entries are altered before the clock starts, so the edits and the disk sync stay out of
    // the measured time.
    ChangeEntries(folder);
    const auto start = std::chrono::steady_clock::now();
    TCliResult result = Backup(folder, std::move(extra));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A run counts only if the command exits 0 and its output contains " changed". This way both
    // timings are of backups that reported changes.
    if (result.Status != 0 || result.Out.find(" changed") == std::string::npos) {
        std::fprintf(stderr, "backup failed (%d): %s%s", result.Status, result.Out.c_str(), result.Err.c_str());
        std::exit(1);
    }
    return took.count();
}

} // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for non-numeric text, which leaves the devices list empty.
    const int adapters = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    // The process id in the name keeps simultaneous runs in separate folders.
    const fs::path folder = base / ("dovrani-hook-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        // The simulator's scope ends before remove_all, so it is destroyed before the folder goes.
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--delay", "100"});
        {
            std::ofstream list(folder / "devices");
            // Every line names the same simulator. The inner block closes the file before the
            // first backup reads it.
            for (int i = 0; i < adapters; ++i)
                list << "adapter" << i << " " << simulator.Address() << "\n";
        }
        // This untimed first backup fills "saved", so that ChangeEntries has entries to edit.
        if (Backup(folder, {}).Status != 0) {
            std::fprintf(stderr, "the first backup failed\n");
            return 1;
        }
        std::printf("backup of %d changed adapters answering after 100 ms, entries in %s\n", adapters, base.c_str());
        const double none = Timed(folder, {});
        // Each timed run calls ChangeEntries first, so both see every adapter changed. For
        // example, 20 s without hooks and 30 s with them prints 1.50x.
        const double hooked = Timed(folder, {"--on-change", "sleep 0.1"});
        std::printf("  without hooks:                 %6.2f s\n", none);
        std::printf("  --on-change taking 100 ms each: %6.2f s  (%.2fx; goal: within 2x)\n", hooked, hooked / none);
    }
    fs::remove_all(folder);
    return 0;
}
