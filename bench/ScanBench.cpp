// dovrani-cli scan on loopback ranges, as a user runs it (default --jobs and
// --timeout): a /24 where every connection is refused, a /24 where every
// address accepts and never answers (254 listeners that never take a
// request), and a /16 with three simulators in it, with the command's peak
// memory. Only 127.0.0.0/8 is asked; every run is bounded by the scan's own
// timeout, and the /16 run besides by timeout(1) at 150 s.
//
//   scan_bench
#include "CliProcess.h"
#include "SimulatorProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRun {
    double Seconds = 0;
    long MaxResidentKiB = 0;
    std::size_t Found = 0;
};

// A socket listening on `address`:`port` that never accepts: the kernel
// takes the connection and the request, and nothing answers.
class TSilentListener {
public:
    TSilentListener(const std::string& address, std::uint16_t port)
    {
        Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        if (::bind(Socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(Socket, 4) != 0) {
            std::fprintf(stderr, "can't listen on %s:%u\n", address.c_str(), port);
            std::exit(1);
        }
    }
    ~TSilentListener() { ::close(Socket); }
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;

private:
    int Socket = -1;
};

// A port free on 127.0.0.1, used on the other loopback addresses too.
std::uint16_t SomePort()
{
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    ::bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&where), &length);
    ::close(probe);
    return ntohs(where.sin_port);
}

TRun Scan(const fs::path& folder, const std::string& range, std::uint16_t port)
{
    const auto start = std::chrono::steady_clock::now();
    TCliResult result = RunCli("/usr/bin/timeout", {"150", DOVRANI_CLI, "scan", range, "--port", std::to_string(port)},
                               folder.string());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result.Status != 0) {
        std::fprintf(stderr, "scan of %s failed (%d): %s", range.c_str(), result.Status, result.Err.c_str());
        std::exit(1);
    }
    return {took.count(), result.MaxResidentKiB,
            static_cast<std::size_t>(std::count(result.Out.begin(), result.Out.end(), '\n'))};
}

void Report(const char* what, const std::vector<TRun>& runs, const char* goal)
{
    std::printf("  %-44s", what);
    for (const auto& run : runs)
        std::printf(" %6.2f s", run.Seconds);
    std::printf("  peak %ld KiB, %zu found  (goal %s)\n", runs.back().MaxResidentKiB, runs.back().Found, goal);
}

} // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / ("dovrani-scan-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::uint16_t port = SomePort();
    std::printf("dovrani-cli scan, default --jobs 256 and --timeout 1500, port %u on loopback\n", port);

    std::vector<TRun> refused;
    for (int i = 0; i < 3; ++i)
        refused.push_back(Scan(folder, "127.29.1.0/24", port));
    Report("/24, every connection refused:", refused, "under 0.1 s");

    {
        std::vector<std::unique_ptr<TSilentListener>> listeners;
        for (int last = 1; last <= 254; ++last)
            listeners.push_back(std::make_unique<TSilentListener>("127.29.2." + std::to_string(last), port));
        std::vector<TRun> silent;
        for (int i = 0; i < 3; ++i)
            silent.push_back(Scan(folder, "127.29.2.0/24", port));
        Report("/24, every address accepts, never answers:", silent, "under 3 s, 2 x the timeout");
    }

    {
        std::vector<std::unique_ptr<TSimulatorProcess>> simulators;
        for (const char* address : {"127.30.0.2", "127.30.128.7", "127.30.255.254"})
            simulators.push_back(std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR, std::vector<std::string>{},
                                                                     address, port));
        Report("/16, three adapters, the rest refused:", {Scan(folder, "127.30.0.0/16", port)},
               "under 120 s and 64 MiB");
    }
    fs::remove_all(folder);
    return 0;
}
