// dovrani-cli upgrade of many simulated adapters, each a simulator process
// on a loopback address of its own that restarts for 2 s after taking the
// image, which Debian's lighttpd serves: one canary, then --jobs 16. Prints
// the time of the whole wave (the reads and the plan included) beside the
// goal.
//
//   upgrade_bench [ADAPTERS [FOLDER]]   (default 100, in the temporary folder)
#include "CliProcess.h"
#include "SimulatorProcess.h"
#include "WebServerProcess.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const int adapters = argc > 1 ? std::atoi(argv[1]) : 100;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    // Returns 77, the usual test-harness status for a skipped run, instead of failing.
    if (!TWebServerProcess::Installed()) {
        std::fprintf(stderr, "lighttpd is not installed at %s (dev.sh installs it)\n", TWebServerProcess::Program);
        return 77;
    }
    const fs::path folder = base / ("dovrani-upgrade-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "www");
    // Others get read and execute on both folders, so a server running as another user can reach
    // the image.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder / "www", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The image is a version line naming 3.1.22(GW), the value passed to --to, followed by 256 *
    // 1024 = 262,144 filler bytes.
    std::ofstream(folder / "www" / "spa.img", std::ios::binary) << "firmware SPA-3000 3.1.22(GW)\n"
                                                               << std::string(256 * 1024, '\x5a');
    fs::permissions(folder / "www" / "spa.img", fs::perms::others_read, fs::perm_options::add);
    {
        TWebServerProcess server((folder / "www").string(), folder.string());
        std::vector<std::unique_ptr<TSimulatorProcess>> simulators;
        {
            std::ofstream list(folder / "Adapters.list");
            for (int i = 0; i < adapters; ++i) {
                const std::string host = "127.0." + std::to_string(i / 250) + "." + std::to_string(2 + i % 250);
                simulators.push_back(
                    std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR, std::vector<std::string>{"--restart-ms", "2000"}, host));
                // The list pairs the name adapterN with that simulator's address, and the block
                // closes the file before the command reads it.
                list << "adapter" << i << " " << simulators.back()->Address() << "\n";
            }
        }
        std::printf("upgrade of %d adapters (one simulator process each on loopback, a 2 s restart), the image "
                    "served by lighttpd, entries in %s\n",
                    adapters, base.c_str());
        // The clock covers the whole command, so reading the adapters and planning are included,
        // not just the transfers.
        const auto start = std::chrono::steady_clock::now();
        const TCliResult result =
            RunCli(DOVRANI_CLI,
                   {"upgrade", server.Url() + "/spa.img", "--to", "3.1.22(GW)", "--yes", "--canary", "1", "--jobs", "16"},
                   folder.string(), {{"DOVRANI_PASSWORD", ""}});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (result.Status != 0) {
            std::fprintf(stderr, "upgrade failed (%d): %s%s", result.Status, result.Out.c_str(), result.Err.c_str());
            // The folder is removed on failure too, before returning 1.
            fs::remove_all(folder);
            return 1;
        }
        std::printf("  one canary, then --jobs 16: %6.2f s (goal under 25 s); peak memory %ld KiB\n", took.count(),
                    result.MaxResidentKiB);
    }
    fs::remove_all(folder);
    return 0;
}
