// dovrani-cli as a user runs it: a process in a scratch folder, against
// simulator processes on 127.0.0.1; what it prints, its exit status and the
// files it leaves.
#include "CliProcess.h"
#include "device/DeviceHttp.h"
#include "files/FileReplace.h"
#include "compare/PageDetails.h"
#include "SimulatorProcess.h"
#include "config/Sipura.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write)
{
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
}

// A port of 127.0.0.1 bound but not listening for as long as the object
// lives: connecting to it is refused.
class TClosedPort {
public:
    TClosedPort()
    {
        Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length);
        Port = ntohs(address.sin_port);
    }
    ~TClosedPort() { ::close(Socket); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }

private:
    int Socket = -1;
    int Port = 0;
};

// The simulator's present configuration as an entry file holds it.
std::string AdapterEntry(const std::string& address)
{
    TDeviceHttp http;
    TSipura config;
    config.Data = http.Fetch(address);
    config.ParsePage();
    return config.SaveToText();
}

class Cli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // No password from the environment of whoever runs the tests.
    TCliResult Run(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {})
    {
        environment.emplace("DOVRANI_PASSWORD", "");
        environment.emplace("DOVRANI_USER", "");
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), environment);
    }

    // Every file the command left in the folder, by path under it.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(Folder))
            if (item.is_regular_file())
                names.push_back(fs::relative(item.path(), Folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Folder;
};

TEST_F(Cli, FetchSavesTheAdaptersConfigurationAsAnEntry)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    TCliResult result = Run({"fetch", simulator.Address(), "Home"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "Copying Sipura configuration to Home\nSipura configuration copied to Home\n");
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), AdapterEntry(simulator.Address()));
    EXPECT_EQ(fs::status(Folder / "Home.Sipura").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Cli, FetchFromAnUnreachableAdapterKeepsTheEntryAsItWas)
{
    TClosedPort closed;
    WriteBytes(Folder / "Home.Sipura", "1=old\r\n");
    TCliResult result = Run({"fetch", closed.Address(), "Home"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err.rfind("dovrani-cli: Unable to get configuration from Sipura: ", 0), 0u) << result.Err;
    EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), "1=old\r\n");

    result = Run({"fetch", closed.Address(), "New"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_FALSE(fs::exists(Folder / "New.Sipura"));
}

TEST_F(Cli, SendWritesTheEntryToTheAdapter)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    TSipura entry;
    entry.LoadFromText(AdapterEntry(simulator.Address()));
    ASSERT_GT(entry.Values.Count(), 10u);
    // The first plain field takes a new value.
    auto field = std::find_if(entry.Values.begin(), entry.Values.end(), [](auto& f) { return !f.Options; });
    field->Value = "changed by the command line";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

    TCliResult result = Run({"send", simulator.Address(), "Home", "--yes"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "Copying Home to Sipura\nHome copied to Sipura\n");
    EXPECT_EQ(AdapterEntry(simulator.Address()), entry.SaveToText());
}

TEST_F(Cli, SendWithoutATerminalOrYesSendsNothing)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    const std::string before = AdapterEntry(simulator.Address());
    TSipura entry;
    entry.LoadFromText(before);
    auto field = std::find_if(entry.Values.begin(), entry.Values.end(), [](auto& f) { return !f.Options; });
    field->Value = "never sent";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

    TCliResult result = Run({"send", simulator.Address(), "Home"});
    EXPECT_EQ(result.Status, 3);
    EXPECT_NE(result.Err.find("no terminal"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("--yes"), std::string::npos) << result.Err;
    EXPECT_EQ(AdapterEntry(simulator.Address()), before);
}

TEST_F(Cli, SendAsksOnTheTerminalAndOnlyYesWrites)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    const std::string before = AdapterEntry(simulator.Address());
    TSipura entry;
    entry.LoadFromText(before);
    auto field = std::find_if(entry.Values.begin(), entry.Values.end(), [](auto& f) { return !f.Options; });
    field->Value = "after the question";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());
    const std::string question =
        "Are you sure you want to overwrite your current Sipura configuration with the Home configuration [y/N] ";

    for (std::string answer : {"\n", "n\n", "no\n", "\x04"}) {
        TCliResult result = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, answer);
        EXPECT_EQ(result.Status, 3) << answer;
        EXPECT_NE(result.Err.find(question), std::string::npos) << result.Err;
        EXPECT_EQ(result.Out.find("copied"), std::string::npos);
        EXPECT_EQ(AdapterEntry(simulator.Address()), before);
    }
    TCliResult result = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, "y\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    const std::string written = "Copying Home to Sipura\nHome copied to Sipura\n";
    ASSERT_GE(result.Out.size(), written.size());
    EXPECT_EQ(result.Out.substr(result.Out.size() - written.size()), written);
    EXPECT_EQ(AdapterEntry(simulator.Address()), entry.SaveToText());
}

TEST_F(Cli, SendFailuresSayWhich)
{
    TClosedPort closed;
    TCliResult missing = Run({"send", closed.Address(), "Gone", "--yes"});
    EXPECT_EQ(missing.Status, 4);
    EXPECT_EQ(missing.Err, "dovrani-cli: Cannot open file Gone.Sipura\n");

    WriteBytes(Folder / "Home.Sipura", "1=a\r\n");
    TCliResult unreachable = Run({"send", closed.Address(), "Home", "--yes"});
    EXPECT_EQ(unreachable.Status, 1);
    EXPECT_EQ(unreachable.Err.rfind("dovrani-cli: Unable to save configuration to Sipura: ", 0), 0u) << unreachable.Err;
}

TEST_F(Cli, UsageErrorsEndWithStatusTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"fetch", "127.0.0.1:1"},
        {"fetch", "127.0.0.1:1", "a", "b"},
        {"fetch", "127.0.0.1:1", "a/b"},
        {"fetch", "127.0.0.1:1", ""},
        {"fetch", "--bogus", "127.0.0.1:1", "a"},
        {"send", "127.0.0.1:1", "a", "--yes", "--yes"},
        {"backup", "--list", "devices"},
        {"backup", "--dir", "out"},
        {"backup", "--list", "devices", "--dir", "out", "--jobs", "0"},
        {"backup", "--list", "devices", "--dir", "out", "--jobs", "x"},
        {"backup", "--list", "devices", "--dir", "out", "--jobs"},
        {"diff", "a"},
    };
    for (const auto& arguments : cases) {
        TCliResult result = Run(arguments);
        std::string shown;
        for (const auto& word : arguments)
            shown += " " + word;
        EXPECT_EQ(result.Status, 2) << shown;
        EXPECT_EQ(result.Err.rfind("dovrani-cli: ", 0), 0u) << shown << ": " << result.Err;
        EXPECT_EQ(result.Out, "") << shown;
        EXPECT_EQ(Files(), std::vector<std::string>{}) << shown;
    }
}

TEST_F(Cli, PasswordsOnTheCommandLineAreRefusedWithoutShowingThem)
{
    for (std::string option : {"--password=Sekrit-1", "--password"}) {
        TCliResult result = Run({"fetch", "127.0.0.1:1", "Home", option, "Sekrit-1"});
        EXPECT_EQ(result.Status, 2);
        EXPECT_NE(result.Err.find("--password-file"), std::string::npos) << result.Err;
        EXPECT_EQ(result.Err.find("Sekrit"), std::string::npos) << result.Err;
    }
}

TEST_F(Cli, EveryCommandHasHelp)
{
    for (std::string command : {"fetch", "send", "diff", "backup"}) {
        TCliResult result = Run({command, "--help"});
        EXPECT_EQ(result.Status, 0) << command;
        EXPECT_EQ(result.Out.rfind("usage: dovrani-cli " + command + " ", 0), 0u) << result.Out;
    }
    TCliResult result = Run({"--help"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Out.find("Exit status"), std::string::npos);
}

TEST_F(Cli, PasswordFileReadableByOthersIsRefused)
{
    WriteBytes(Folder / "password", "Sekrit-2\n", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TCliResult result = Run({"fetch", "127.0.0.1:1", "Home", "--password-file", "password"});
    EXPECT_EQ(result.Status, 3);
    EXPECT_NE(result.Err.find("chmod 600"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find("Sekrit"), std::string::npos);
    EXPECT_EQ(result.Out.find("Sekrit"), std::string::npos);

    TCliResult missing = Run({"fetch", "127.0.0.1:1", "Home", "--password-file", "nowhere"});
    EXPECT_EQ(missing.Status, 4);
}

TEST_F(Cli, BackupSavesEveryAdapterAndCountsTheOneThatFailed)
{
    TSimulatorProcess first(DOVRANI_SIMULATOR);
    TSimulatorProcess second(DOVRANI_SIMULATOR);
    TClosedPort closed;
    WriteBytes(Folder / "devices", "# the office\n"
                                   "\n"
                                   "front " + first.Address() + "\r\n"
                                   "  back\t" + second.Address() + "   # by the door\n"
                                   "dead " + closed.Address() + "\n"
                                   "front2 " + first.Address());
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved", "--jobs", "2"});
    EXPECT_EQ(result.Status, 1) << result.Err;
    const std::string entry = AdapterEntry(first.Address());
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "front.Sipura"), entry);
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "back.Sipura"), entry);
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "front2.Sipura"), entry);
    EXPECT_FALSE(fs::exists(Folder / "saved" / "dead.Sipura"));

    // One line per adapter, then the count.
    std::istringstream lines(result.Out);
    std::vector<std::string> ok, failed;
    std::string line, last;
    while (std::getline(lines, line)) {
        if (line.rfind("ok ", 0) == 0)
            ok.push_back(line);
        else if (line.rfind("FAILED ", 0) == 0)
            failed.push_back(line);
        last = line;
    }
    EXPECT_EQ(ok.size(), 3u) << result.Out;
    ASSERT_EQ(failed.size(), 1u) << result.Out;
    EXPECT_NE(failed[0].find("dead " + closed.Address() + ": Unable to get configuration from Sipura"),
              std::string::npos) << failed[0];
    EXPECT_EQ(last, "Backed up 3 of 4 adapters into saved; 1 failed");

    TCliResult again = Run({"backup", "--list", "devices", "--dir", "saved", "--jobs", "1"});
    EXPECT_EQ(again.Status, 1);
}

TEST_F(Cli, BackupOfAllGoodAdaptersSucceeds)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    std::string list;
    for (int i = 0; i < 20; ++i)
        list += "adapter" + std::to_string(i) + " " + simulator.Address() + "\n";
    WriteBytes(Folder / "devices", list);
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(fs::directory_iterator(Folder / "saved") == fs::directory_iterator(), false);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(fs::exists(Folder / "saved" / ("adapter" + std::to_string(i) + ".Sipura"))) << i;
    EXPECT_NE(result.Out.find("Backed up 20 of 20 adapters into saved\n"), std::string::npos) << result.Out;
}

TEST_F(Cli, MalformedListLineIsNamedByItsNumberAndNothingIsFetched)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    const std::string good = "a " + simulator.Address() + "\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {good + "# note\n\nb\n", "devices:4: expected \"NAME ADDRESS\", found 1 word: b"},
        {good + "b " + simulator.Address() + " extra\n", "devices:2: expected \"NAME ADDRESS\", found 3 words"},
        {"x/y " + simulator.Address() + "\n", "devices:1: the name is a file name"},
        {good + good + "c 127.0.0.1:99999\n", "devices:3: unusable address 127.0.0.1:99999"},
        {good + "d \x1b[31m\n", "devices:2: unusable address \\x1b[31m"},
    };
    for (const auto& [list, message] : cases) {
        WriteBytes(Folder / "devices", list);
        TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved"});
        EXPECT_EQ(result.Status, 2) << list;
        EXPECT_EQ(result.Err.rfind("dovrani-cli: " + message, 0), 0u) << result.Err;
        EXPECT_FALSE(fs::exists(Folder / "saved")) << list;
    }
    TCliResult missing = Run({"backup", "--list", "nowhere", "--dir", "saved"});
    EXPECT_EQ(missing.Status, 4);
    EXPECT_EQ(missing.Err, "dovrani-cli: Cannot open file nowhere\n");
}

// Every file under `folder` but `except`, and the outputs: none holds `secret`.
void ExpectNoSecret(const fs::path& folder, const std::string& secret, const TCliResult& result,
                    const std::string& except = "password")
{
    EXPECT_EQ(result.Out.find(secret), std::string::npos) << result.Out;
    EXPECT_EQ(result.Err.find(secret), std::string::npos) << result.Err;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file() && item.path().filename() != except) {
            EXPECT_EQ(ReadWholeFile(item.path()).find(secret), std::string::npos) << item.path();
        }
    }
}

TEST_F(Cli, LockedAdapterTakesThePasswordFromAFileOrTheEnvironment)
{
    for (std::string scheme : {"digest", "basic"}) {
        SCOPED_TRACE(scheme);
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--password", "Sekrit-3", "--auth", scheme});
        TCliResult none = Run({"fetch", simulator.Address(), "Home"});
        EXPECT_EQ(none.Status, 1);
        EXPECT_NE(none.Err.find("Unable to get configuration from Sipura: the adapter asks for a login"),
                  std::string::npos) << none.Err;
        EXPECT_FALSE(fs::exists(Folder / "Home.Sipura"));

        TCliResult wrong = Run({"fetch", simulator.Address(), "Home"}, {{"DOVRANI_PASSWORD", "Wrong-4"}});
        EXPECT_EQ(wrong.Status, 1);
        EXPECT_NE(wrong.Err.find("the adapter refused the login (password from DOVRANI_PASSWORD)"), std::string::npos)
            << wrong.Err;
        ExpectNoSecret(Folder, "Wrong-4", wrong);

        WriteBytes(Folder / "password", "Sekrit-3\n");
        TCliResult byFile = Run({"fetch", simulator.Address(), "Home", "--password-file", "password"});
        EXPECT_EQ(byFile.Status, 0) << byFile.Err;
        EXPECT_TRUE(fs::exists(Folder / "Home.Sipura"));
        ExpectNoSecret(Folder, "Sekrit-3", byFile);

        TCliResult send = Run({"send", simulator.Address(), "Home", "--yes"}, {{"DOVRANI_PASSWORD", "Sekrit-3"}});
        EXPECT_EQ(send.Status, 0) << send.Err;
        ExpectNoSecret(Folder, "Sekrit-3", send);
        fs::remove(Folder / "Home.Sipura");
    }
}

TEST_F(Cli, BackupOfLockedAdaptersSaysWhichHadNoPassword)
{
    TSimulatorProcess open(DOVRANI_SIMULATOR);
    TSimulatorProcess locked(DOVRANI_SIMULATOR, {"--password", "Sekrit-5"});
    WriteBytes(Folder / "devices", "open " + open.Address() + "\nlocked " + locked.Address() + "\n");
    TCliResult without = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(without.Status, 1);
    EXPECT_NE(without.Out.find("FAILED  locked " + locked.Address()
                               + ": Unable to get configuration from Sipura: the adapter asks for a login"),
              std::string::npos) << without.Out;

    WriteBytes(Folder / "password", "Sekrit-5\nadmin\n");
    TCliResult with = Run({"backup", "--list", "devices", "--dir", "saved", "--password-file", "password"});
    EXPECT_EQ(with.Status, 0) << with.Out;
    EXPECT_TRUE(fs::exists(Folder / "saved" / "locked.Sipura"));
    ExpectNoSecret(Folder, "Sekrit-5", with);
}

TEST_F(Cli, FetchKeepsWhatTheEntryHeldAsAVersion)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    WriteBytes(Folder / "Home.Sipura", "1=old\r\n");
    TClosedPort closed;
    EXPECT_EQ(Run({"fetch", closed.Address(), "Home"}).Status, 1);
    EXPECT_FALSE(fs::exists(Folder / "Versions"));

    TCliResult result = Run({"fetch", simulator.Address(), "Home"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    std::vector<fs::path> versions;
    for (const auto& item : fs::directory_iterator(Folder / "Versions" / "Home.Sipura"))
        if (item.path().extension() == ".Sipura")  // not the kept page
            versions.push_back(item.path());
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(ReadWholeFile(versions[0]), "1=old\r\n");
    EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), AdapterEntry(simulator.Address()));

    // The version by its name, as diff takes it.
    TCliResult diff = Run({"diff", "Home", "Home@" + versions[0].stem().string()});
    EXPECT_EQ(diff.Status, 0) << diff.Err;
    EXPECT_NE(diff.Out.find("1\n  < (none)\n  > \"old\"\n"), std::string::npos) << diff.Out;

    // A backup keeps versions in its folder the same way.
    WriteBytes(Folder / "devices", "Home " + simulator.Address() + "\n");
    fs::create_directory(Folder / "saved");
    WriteBytes(Folder / "saved" / "Home.Sipura", "2=older\r\n");
    EXPECT_EQ(Run({"backup", "--list", "devices", "--dir", "saved"}).Status, 0);
    ASSERT_TRUE(fs::exists(Folder / "saved" / "Versions" / "Home.Sipura"));
    std::vector<std::string> saved;
    for (const auto& item : fs::directory_iterator(Folder / "saved" / "Versions" / "Home.Sipura"))
        if (item.path().extension() == ".Sipura")  // not the kept page
            saved.push_back(ReadWholeFile(item.path()));
    EXPECT_EQ(saved, std::vector<std::string>{"2=older\r\n"});
}

TEST_F(Cli, DiffShowsTheSettingsThatDiffer)
{
    WriteBytes(Folder / "A.Sipura", "1=one\r\n2=two\r\n3=three|Yes=1|No=0\r\n4=gone\r\n");
    WriteBytes(Folder / "B.Sipura", "1=one\r\n2=zwei\r\n3=No|Yes=1|No=0\r\n5=caf\xe9\r\n");
    TCliResult text = Run({"diff", "A", "B"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out, "< A\n> B\n"
                        "2\n  < \"two\"\n  > \"zwei\"\n"
                        "3\n  < \"three\"\n  > \"No\"\n"
                        "4\n  < \"gone\"\n  > (none)\n"
                        "5\n  < (none)\n  > \"caf\xe9\"\n"
                        "4 settings differ (2 changed, 1 only in A, 1 only in B)\n");

    TCliResult json = Run({"diff", "A", "B", "--json"});
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_EQ(json.Out,
              "{\"left\": \"A\", \"right\": \"B\", \"count\": 4, \"changed\": 2, \"onlyLeft\": 1, \"onlyRight\": 1,\n"
              " \"differences\": [\n"
              "  {\"caption\": null, \"name\": \"2\", \"state\": \"changed\", \"masked\": false, \"left\": \"two\", \"right\": \"zwei\"},\n"
              "  {\"caption\": null, \"name\": \"3\", \"state\": \"changed\", \"masked\": false, \"left\": \"three\", \"right\": \"No\"},\n"
              "  {\"caption\": null, \"name\": \"4\", \"state\": \"onlyLeft\", \"masked\": false, \"left\": \"gone\", \"right\": null},\n"
              "  {\"caption\": null, \"name\": \"5\", \"state\": \"onlyRight\", \"masked\": false, \"left\": null, \"right\": \"caf\\u00e9\"}\n"
              "]}\n");

    TCliResult same = Run({"diff", "A", "A", "--json"});
    EXPECT_EQ(same.Out, "{\"left\": \"A\", \"right\": \"A\", \"count\": 0, \"changed\": 0, \"onlyLeft\": 0, "
                        "\"onlyRight\": 0,\n \"differences\": []}\n");
    EXPECT_EQ(Run({"diff", "A", "A"}).Out, "< A\n> A\nNo settings differ\n");

    EXPECT_EQ(Run({"diff", "A", "Missing"}).Status, 4);
    TClosedPort closed;
    TCliResult unreachable = Run({"diff", "A", "adapter:" + closed.Address()});
    EXPECT_EQ(unreachable.Status, 1);
    EXPECT_EQ(unreachable.Err.rfind("dovrani-cli: Unable to get configuration from Sipura: ", 0), 0u);
}

TEST_F(Cli, DiffWithAnAdapterShowsItsCaptionsAndLeavesMaskedPasswordsOut)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    ASSERT_EQ(Run({"fetch", simulator.Address(), "Home"}).Status, 0);
    // Every field of the entry changed: the plain ones to a new value.
    TSipura entry;
    entry.LoadFromFile((Folder / "Home.Sipura").string());
    std::size_t plain = 0;
    for (auto& field : entry.Values)
        if (!field.Options) {
            field.Value = "x";
            ++plain;
        }
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

    TCliResult json = Run({"diff", "Home", "adapter:" + simulator.Address(), "--json"});
    EXPECT_EQ(json.Status, 0) << json.Err;
    // A caption from the page, and masked passwords neither compared nor shown.
    EXPECT_NE(json.Out.find("{\"caption\": \"Setting 4\", \"name\": \"29128\", \"state\": \"changed\""),
              std::string::npos) << json.Out.substr(0, 600);
    TDeviceHttp http;
    const TNameSet masked = ReadPageDetails(http.Fetch(simulator.Address())).MaskedNames();
    ASSERT_FALSE(masked.empty());
    for (const auto& name : masked)
        EXPECT_EQ(json.Out.find("\"name\": \"" + name + "\""), std::string::npos) << name;
    EXPECT_NE(json.Out.find("\"changed\": " + std::to_string(plain - masked.size()) + ","), std::string::npos)
        << json.Out.substr(0, 200);
    TCliResult text = Run({"diff", "Home", "adapter:" + simulator.Address()});
    EXPECT_NE(text.Out.find("Setting 4 (29128)\n  < \"x\"\n"), std::string::npos) << text.Out.substr(0, 300);
}

TEST_F(Cli, SendShowsWhatWillChangeBeforeAsking)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    ASSERT_EQ(Run({"fetch", simulator.Address(), "Home"}).Status, 0);
    TCliResult unchanged = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, "n\n");
    EXPECT_EQ(unchanged.Status, 3);
    EXPECT_NE(unchanged.Out.find("Adapter: SPA-3000, software version 3.1.20(GW)\n"), std::string::npos)
        << unchanged.Out;
    EXPECT_NE(unchanged.Out.find("The adapter already has this configuration\n"), std::string::npos);

    TSipura entry;
    entry.LoadFromFile((Folder / "Home.Sipura").string());
    entry.Values[4].Value = "changed";
    entry.Values.Add("unknown-1").Value = "a";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());
    TCliResult changed = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, "n\n");
    EXPECT_EQ(changed.Status, 3);
    EXPECT_NE(changed.Out.find("1 settings will change\n1 settings of this entry are unknown to this adapter\n"),
              std::string::npos) << changed.Out;
    EXPECT_EQ(changed.Out.find("Warning"), std::string::npos);

    // An entry of another model: few of its names on the adapter.
    TSipura other;
    for (int i = 0; i < 20; ++i)
        other.Values.Add("other-" + std::to_string(i)).Value = "v";
    other.Values.Add(entry.Values[0].Name).Value = entry.Values[0].Value;
    WriteBytes(Folder / "Other.Sipura", other.SaveToText());
    TCliResult guard = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Other"}, Folder.string(), {}, "\n");
    EXPECT_EQ(guard.Status, 3);
    EXPECT_NE(guard.Out.find("Warning: only 1 of the entry's 21 settings are on this adapter"), std::string::npos)
        << guard.Out;

    // A preview that can't be had still asks.
    TClosedPort closed;
    TCliResult unreachable = RunCli(DOVRANI_CLI, {"send", closed.Address(), "Home"}, Folder.string(), {}, "n\n");
    EXPECT_EQ(unreachable.Status, 3);
    EXPECT_NE(unreachable.Out.find("The adapter's present configuration can't be read: "), std::string::npos);
    EXPECT_NE(unreachable.Err.find("[y/N]"), std::string::npos);
}

} // namespace
