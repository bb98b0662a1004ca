// scan and backup under a low limit on open files, as a crowded server or a
// cron job with a small `ulimit -n` gives them: every listening address is
// found and every adapter backed up, however many jobs were asked for.
// dovrani-cli runs under prlimit, its soft and hard limit both low so that
// it can't raise them.
#include "CliProcess.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* Prlimit = "/usr/bin/prlimit";
// Room for the program's own files and a few connections, far fewer than
// the jobs asked for.
constexpr const char* LowLimit = "--nofile=28:28";

const std::string LoginAnswer =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"spa\"\r\nContent-Length: 0\r\n\r\n";

class DescriptorLimitCli : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(Prlimit))
            GTEST_SKIP() << Prlimit << " is missing";
        Folder = fs::temp_directory_path() / ("dovrani-descriptors-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    TCliResult RunLimited(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words = {LowLimit, DOVRANI_CLI};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return RunCli(Prlimit, words, Folder.string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}});
    }

    fs::path Folder;
};

TEST_F(DescriptorLimitCli, ScanFindsEveryListeningAddress)
{
    // 60 addresses asking for a login, all on one port.
    constexpr int Count = 60;
    std::vector<std::unique_ptr<TScriptedPeer>> peers;
    std::uint16_t port = 0;
    for (int attempt = 0; peers.size() < Count; ++attempt) {
        try {
            for (int i = static_cast<int>(peers.size()); i < Count; ++i) {
                peers.push_back(std::make_unique<TScriptedPeer>(
                    std::vector<TScriptedPeer::TConnection>{{{LoginAnswer}}}, port,
                    "127.0.0." + std::to_string(10 + i)));
                port = peers.front()->Port();
            }
        } catch (const std::runtime_error&) {
            // Another program holds the port on one of the addresses.
            ASSERT_LT(attempt, 4);
            peers.clear();
            port = 0;
        }
    }
    const TCliResult result =
        RunLimited({"scan", "127.0.0.10-127.0.0.69", "--port", std::to_string(port), "--jobs", "256"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    for (int i = 0; i < Count; ++i) {
        const std::string address = "127.0.0." + std::to_string(10 + i) + ":" + std::to_string(port);
        EXPECT_NE(result.Out.find(address + "  asks for a login\n"), std::string::npos) << address << "\n" << result.Out;
    }
    EXPECT_NE(result.Err.find("Scanned 60 addresses"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("60 adapters"), std::string::npos) << result.Err;
}

TEST_F(DescriptorLimitCli, BackupSavesEveryAdapter)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    constexpr int Count = 40;
    std::string list;
    for (int i = 0; i < Count; ++i)
        list += "desk-" + std::to_string(i) + " " + simulator.Address() + "\n";
    std::ofstream(Folder / "Adapters.list", std::ios::binary) << list;

    const TCliResult result = RunLimited({"backup", "--jobs", "32"});
    EXPECT_EQ(result.Status, 0) << result.Out << result.Err;
    EXPECT_NE(result.Out.find("Backed up 40 of 40 adapters"), std::string::npos) << result.Out << result.Err;
    for (int i = 0; i < Count; ++i)
        EXPECT_TRUE(fs::is_regular_file(Folder / ("desk-" + std::to_string(i) + ".Sipura"))) << i;
}

} // namespace
