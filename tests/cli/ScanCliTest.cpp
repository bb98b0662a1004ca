// dovrani-cli scan over a small network stood up on loopback addresses at
// one port: simulators, a peer asking for a login, a plain web page, a
// peer that accepts and never answers, and addresses where nothing
// listens. Nothing but 127.0.0.0/8 is ever asked.
#include "CliProcess.h"
#include "ProductPage.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "files/FileReplace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string LoginAnswer =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"spa\"\r\nContent-Length: 0\r\n\r\n";

std::string PlainPage()
{
    const std::string body = "<html><body><h1>It works!</h1><p>This is the default web page.</p></body></html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
           + body;
}

// Held open after the request until the client goes.
TScriptedPeer::TConnection Silent()
{
    return {{}, false};
}

// What the scan sends to every address: the plain GET of the page.
std::string PageRequest(const std::string& address)
{
    return "GET /admin/advanced HTTP/1.1\r\nHost: " + address
           + "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";
}

// The network, all on one port:
//   127.0.0.2  the phone adapter        127.0.0.6  accepts, never answers
//   127.0.0.3  the two-port adapter     127.0.0.7  nothing listens
//   127.0.0.4  asks for a login         127.0.0.8  a router, its voice page linked
//   127.0.0.5  a plain web page
struct TNetwork {
    TNetwork()
    {
        // The port is the first simulator's; another program may hold it on
        // one of the other addresses, so a few tries.
        for (int attempt = 0;; ++attempt) {
            try {
                Phone = std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR, std::vector<std::string>{}, "127.0.0.2");
                Port = Phone->Port();
                TwoPort = std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR,
                                                              std::vector<std::string>{"--model", "two-port"},
                                                              "127.0.0.3", Port);
                Login = std::make_unique<TScriptedPeer>(std::vector<TScriptedPeer::TConnection>{{{LoginAnswer}}},
                                                        Port, "127.0.0.4");
                Plain = std::make_unique<TScriptedPeer>(std::vector<TScriptedPeer::TConnection>{{{PlainPage()}}},
                                                        Port, "127.0.0.5");
                Quiet = std::make_unique<TScriptedPeer>(std::vector<TScriptedPeer::TConnection>{Silent()}, Port,
                                                        "127.0.0.6");
                Router = std::make_unique<TSimulatorProcess>(
                    DOVRANI_SIMULATOR, std::vector<std::string>{"--model", "router"}, "127.0.0.8", Port);
                return;
            } catch (const std::runtime_error&) {
                if (attempt == 4)
                    throw;
            }
        }
    }

    std::string At(int last) const { return "127.0.0." + std::to_string(last) + ":" + std::to_string(Port); }

    std::unique_ptr<TSimulatorProcess> Phone, TwoPort, Router;
    std::unique_ptr<TScriptedPeer> Login, Plain, Quiet;
    std::uint16_t Port = 0;
};

class ScanCli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-scan-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // A password in the environment, as a user with a login at hand has: the
    // scan must not send it.
    TCliResult Run(const std::vector<std::string>& arguments)
    {
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), {{"DOVRANI_PASSWORD", "Sekrit-9"}, {"DOVRANI_USER", "admin"}});
    }

    fs::path Folder;
};

TEST_F(ScanCli, FindsExactlyTheAdaptersInAddressOrderAskingEachAddressOnceWithAPlainGet)
{
    TNetwork network;
    const auto start = std::chrono::steady_clock::now();
    // Out of order and overlapping: each address is still asked once.
    TCliResult result = Run({"scan", "127.0.0.6-127.0.0.12", "127.0.0.2-127.0.0.7", "--port",
                             std::to_string(network.Port), "--timeout", "1000"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, network.At(2) + "  SPA-3000  3.1.20(GW)  000E08123456\n"
                          + network.At(3) + "  PAP2T  5.1.5(LS)  0018F8654321\n"
                          + network.At(4) + "  asks for a login\n"
                          + network.At(8) + "  SPA-2102  3.3.6  001310ABCDEF  telephone settings at /admin/voice/advanced\n");
    EXPECT_TRUE(std::regex_match(result.Err, std::regex("Scanned 11 addresses in [0-9]+\\.[0-9] s: 4 adapters\n")))
        << result.Err;

    // The peers each saw one connection bringing the plain GET, and no
    // login: not even to the one asking for it.
    for (auto* peer : {network.Login.get(), network.Plain.get(), network.Quiet.get()}) {
        SCOPED_TRACE(peer->Address());
        EXPECT_EQ(peer->Received(), std::vector<std::string>{PageRequest(peer->Address())});
    }
    // The silent address was waited for, and no longer than its time.
    EXPECT_GE(took, 900ms);
    EXPECT_LE(took, 8s);
}

TEST_F(ScanCli, JsonGivesOneObjectAnAdapter)
{
    TNetwork network;
    TCliResult result =
        Run({"scan", "127.0.0.2-127.0.0.5", "127.0.0.8", "--port", std::to_string(network.Port), "--json"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out,
              "{\"address\":\"" + network.At(2)
                  + "\",\"state\":\"adapter\",\"product\":\"SPA-3000\",\"software\":\"3.1.20(GW)\","
                    "\"mac\":\"000E08123456\",\"voicePage\":null}\n"
                    "{\"address\":\"" + network.At(3)
                  + "\",\"state\":\"adapter\",\"product\":\"PAP2T\",\"software\":\"5.1.5(LS)\","
                    "\"mac\":\"0018F8654321\",\"voicePage\":null}\n"
                    "{\"address\":\"" + network.At(4)
                  + "\",\"state\":\"login\",\"product\":null,\"software\":null,\"mac\":null,\"voicePage\":null}\n"
                    "{\"address\":\"" + network.At(8)
                  + "\",\"state\":\"adapter\",\"product\":\"SPA-2102\",\"software\":\"3.3.6\","
                    "\"mac\":\"001310ABCDEF\",\"voicePage\":\"/admin/voice/advanced\"}\n");
}

TEST_F(ScanCli, AddPutsTheAdaptersTheListLacksIntoItNamedByProductAndMac)
{
    TNetwork network;
    const std::string port = std::to_string(network.Port);
    // The list names the phone at .2 already (written with its port as
    // another address would be), and the name the router at .8 would get; the
    // router is listed at its voice page.
    fs::create_directory(Folder / "site");
    const std::string before = "# the office\nfront 127.0.0.2:" + port + "\nSPA-2102-ABCDEF 127.0.0.99:" + port + "\n";
    WriteBytes(Folder / "site" / "Adapters.list", before);
    TCliResult result = Run({"scan", "127.0.0.2-127.0.0.8", "--port", port, "--timeout", "1000", "--add", "--dir", "site"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadWholeFile((Folder / "site" / "Adapters.list").string()),
              before + "PAP2T-654321 " + network.At(3) + "\nSPA-2102-ABCDEF-2 " + network.At(8)
                  + " /admin/voice/advanced\n");
    EXPECT_NE(result.Out.find("Added PAP2T-654321 " + network.At(3) + " to "), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("Added SPA-2102-ABCDEF-2 " + network.At(8) + " to "), std::string::npos) << result.Out;
    // What was found and not added, and why.
    EXPECT_NE(result.Out.find("Not added: 1 already in site/Adapters.list; 1 asks for a login: add it with "
                              "`dovrani-cli adapters add`\n"),
              std::string::npos)
        << result.Out;

    // Again: nothing new, the list as it was.
    const std::string after = ReadWholeFile((Folder / "site" / "Adapters.list").string());
    result = Run({"scan", "127.0.0.2-127.0.0.8", "--port", port, "--timeout", "1000", "--add", "--dir", "site", "--json"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadWholeFile((Folder / "site" / "Adapters.list").string()), after);
    EXPECT_EQ(result.Out.find("Added"), std::string::npos);
    EXPECT_NE(result.Err.find("Nothing added to site/Adapters.list: it holds every adapter found\n"), std::string::npos)
        << result.Err;
}

// A product text that makes no name (300 letters; the start of a writer's
// temporary file) gives "adapter-" and the MAC's last six digits, and every
// adapter found is added.
TEST_F(ScanCli, AddNamesAnAdapterWhoseProductMakesNoNameByItsMac)
{
    TSimulatorProcess phone(DOVRANI_SIMULATOR, {}, "127.0.0.2");
    const std::string port = std::to_string(phone.Port());
    TScriptedPeer longName({{{ProductPageAnswer(std::string(300, 'L'), "000E08AAAAAA")}}}, phone.Port(), "127.0.0.3");
    TScriptedPeer temporary({{{ProductPageAnswer(".replace-AbC123", "000E08BBBBBB")}}}, phone.Port(), "127.0.0.4");

    TCliResult result = Run({"scan", "127.0.0.2-127.0.0.4", "--port", port, "--timeout", "2000", "--add"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadWholeFile((Folder / "Adapters.list").string()),
              "SPA-3000-123456 127.0.0.2:" + port + "\nadapter-AAAAAA 127.0.0.3:" + port + "\nadapter-BBBBBB 127.0.0.4:"
                  + port + "\n");
    // The product shows as the page has it.
    EXPECT_NE(result.Out.find(std::string(300, 'L')), std::string::npos);
}

TEST_F(ScanCli, ASilentAddressIsGivenUpAtTheTimeout)
{
    TScriptedPeer quiet({Silent()}, 0, "127.0.0.6");
    const auto start = std::chrono::steady_clock::now();
    TCliResult result = Run({"scan", "127.0.0.6", "--port", std::to_string(quiet.Port()), "--timeout", "600"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_GE(took, 550ms);
    EXPECT_LE(took, 5s);
    EXPECT_EQ(quiet.Received(), std::vector<std::string>{PageRequest(quiet.Address())});
}

TEST_F(ScanCli, RangesAndOptionsThatCantBeScannedAreRefusedBeforeAnythingIsSent)
{
    TScriptedPeer login({{{LoginAnswer}}}, 0, "127.0.0.2");
    const std::string port = std::to_string(login.Port());
    const std::vector<std::vector<std::string>> refused = {
        {"127.0.0.2", "localhost"},
        {"127.0.0.2", "::1"},
        {"127.0.0.2", "127.0.0.0/15"},
        {"127.0.0.0/8"},
        {"127.0.0.2", "127.0.0.9-127.0.0.2"},
        {"127.0.0.2", "127.0.0.2/33"},
        {"127.0.0.2", "127.1.0.0/16", "127.2.0.0/16"},
        {"127.0.0.2", "--jobs", "0"},
        {"127.0.0.2", "--timeout", "soon"},
        {"127.0.0.2", "--page", "admin"},
        {},
    };
    for (auto arguments : refused) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        arguments.insert(arguments.begin(), "scan");
        arguments.insert(arguments.end(), {"--port", port});
        TCliResult result = Run(arguments);
        EXPECT_EQ(result.Status, 2) << result.Err;
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err.rfind("dovrani-cli: ", 0), 0u) << result.Err;
    }
    EXPECT_TRUE(login.Received().empty());
}

TEST_F(ScanCli, CtrlCStopsTheScan)
{
    TScriptedPeer quiet({Silent()}, 0, "127.0.0.6");
    const std::string port = std::to_string(quiet.Port()), errors = (Folder / "errors").string();
    const char* argv[] = {DOVRANI_CLI, "scan", "127.0.0.6", "--port", port.c_str(), "--timeout", "60000", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, DOVRANI_CLI, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Once the request is there, the scan is waiting for the answer.
    for (int i = 0; i < 250 && quiet.Received().empty(); ++i)
        std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_LE(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadWholeFile(errors).rfind("Stopped: scanned 0 of 1 addresses in ", 0), 0u) << ReadWholeFile(errors);
}

} // namespace
