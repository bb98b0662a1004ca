// The adapters of a folder from the command line: backup of the folder's
// Adapters.list with what changed since each entry's last content, its JSON
// lines, and the adapters command. Simulator processes on 127.0.0.1 stand
// for a small office's adapters.
#include "AdapterPage.h"
#include "CliProcess.h"
#include "ClosedPort.h"
#include "SimulatorProcess.h"
#include "files/FileReplace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits text at each newline; a last line ending in a newline adds no empty element, so the size
// equals the number of lines printed.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each test gets its own folder under the temporary directory, named with the process id so that
// test processes running at once don't share one, and removed again afterwards.
class FleetCli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-fleet-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    TCliResult Run(const std::vector<std::string>& arguments)
    {
        // The CLI runs with the folder as its working directory, which is why backups report "into
        // .". DOVRANI_PASSWORD and DOVRANI_USER are passed empty, so the runner's own environment
        // doesn't decide the logins.
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}});
    }
    void Write(const fs::path& relative, const std::string& bytes)
    {
        // Binary mode writes the bytes unchanged, so line ends such as the "\r\n" in the list
        // edits reach the file as given.
        std::ofstream(Folder / relative, std::ios::binary) << bytes;
    }
    // Changes two settings of the adapter at `address`, as someone at its
    // web page would.
    void ChangeTwoSettings(const std::string& address)
    {
        // The fetched configuration lands in edit.Sipura in the folder, where it is edited as text
        // and then sent back.
        ASSERT_EQ(Run({"fetch", address, "edit"}).Status, 0);
        std::string entry = ReadWholeFile((Folder / "edit.Sipura").string());
        // Both old values are what the simulator starts with. A plus in the file stands for a
        // space: the later JSON reports "value 177" as the old value and "Front+desk" as "Front
        // desk".
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"40328=value+177", "40328=sip.new.example"},
                                       {"40584=value+181", "40584=Front+desk"}}) {
            const auto at = entry.find(from);
            // An ASSERT here leaves only this helper, so the calling test goes on; a missing
            // setting still counts as a failure.
            ASSERT_NE(at, std::string::npos) << from;
            entry.replace(at, from.size(), to);
        }
        Write("edit.Sipura", entry);
        // After the send, the adapter's next read differs from its last backup in exactly these
        // two settings.
        ASSERT_EQ(Run({"send", address, "edit", "--yes"}).Status, 0);
        fs::remove(Folder / "edit.Sipura");
    }

    fs::path Folder;
};

// Each line says what changed since the entry's last content; the closing
// line counts the adapters saved and changed; the exit status is 0 only
// when every adapter was saved.
TEST_F(FleetCli, BackupOfTheFoldersListSaysWhatChanged)
{
    TSimulatorProcess front(DOVRANI_SIMULATOR);
    TSimulatorProcess back(DOVRANI_SIMULATOR, {"--model", "two-port"});
    TClosedPort dead;
    // Only two lines are entries: the comment line, the blank line and the comment after back's
    // address are skipped.
    Write("Adapters.list", "# the office\nfront " + front.Address() + "\n\nback " + back.Address() + "  # door\n");

    TCliResult first = Run({"backup"});
    EXPECT_EQ(first.Status, 0) << first.Err;
    // Both entries are new on the first run, each with 638 settings, and the output follows the
    // list's order.
    EXPECT_EQ(Lines(first.Out), (std::vector<std::string>{
        "ok      front " + front.Address() + ": Sipura configuration copied to front (638 settings), new",
        "ok      back " + back.Address() + ": Sipura configuration copied to back (638 settings), new",
        "Backed up 2 of 2 adapters into .; 0 changed; 2 new"})) << first.Out;

    ChangeTwoSettings(front.Address());
    Write("Adapters.list", "# the office\nfront " + front.Address() + "\n\nback " + back.Address()
                               + "  # door\ndead " + dead.Address() + "\n");
    TCliResult second = Run({"backup", "--jobs", "1"});
    // Status 1 because dead failed, though front and back were both saved.
    EXPECT_EQ(second.Status, 1) << second.Err;
    const auto lines = Lines(second.Out);
    ASSERT_EQ(lines.size(), 4u) << second.Out;
    EXPECT_EQ(lines[0], "ok      front " + front.Address() + ": Sipura configuration copied to front (638 settings), "
                        "2 settings changed");
    EXPECT_EQ(lines[1], "ok      back " + back.Address() + ": Sipura configuration copied to back (638 settings), "
                        "unchanged");
    // A prefix test, which leaves out the failure's own detail after the colon.
    EXPECT_EQ(lines[2].rfind("FAILED  dead " + dead.Address() + ": Unable to get configuration from Sipura", 0), 0u);
    // front counts as changed and back as unchanged; dead is counted among the 3 adapters but not
    // among those backed up.
    EXPECT_EQ(lines[3], "Backed up 2 of 3 adapters into .; 1 changed; 1 failed");

    // The same as JSON, nothing else on standard output.
    ChangeTwoSettings(back.Address());
    TCliResult json = Run({"backup", "--json"});
    EXPECT_EQ(json.Status, 1);
    const auto jsonLines = Lines(json.Out);
    ASSERT_EQ(jsonLines.size(), 3u) << json.Out;
    // front shows 0 changes now, since its last backup already held the edits; back shows the 2
    // made just before.
    EXPECT_EQ(jsonLines[0], "{\"name\":\"front\",\"address\":\"" + front.Address() + "\",\"state\":\"ok\",\"changed\":0,\"changes\":[],"
                            "\"product\":\"SPA-3000\",\"software\":\"3.1.20(GW)\",\"mac\":\"000E08123456\",\"error\":null}");
    EXPECT_EQ(jsonLines[1], "{\"name\":\"back\",\"address\":\"" + back.Address() + "\",\"state\":\"ok\",\"changed\":2,\"changes\":["
                            "{\"name\":\"40328\",\"caption\":\"Proxy\",\"old\":\"value 177\",\"new\":\"sip.new.example\"},"
                            "{\"name\":\"40584\",\"caption\":\"Display Name\",\"old\":\"value 181\",\"new\":\"Front desk\"}],"
                            "\"product\":\"PAP2T\",\"software\":\"5.1.5(LS)\",\"mac\":\"0018F8654321\",\"error\":null}");
    // A regex, because the closed port's number and the error detail aren't fixed.
    EXPECT_TRUE(std::regex_match(jsonLines[2], std::regex(
        "\\{\"name\":\"dead\",\"address\":\"127\\.0\\.0\\.1:[0-9]+\",\"state\":\"failed\",\"changed\":null,\"changes\":null,"
        "\"product\":null,\"software\":null,\"mac\":null,\"error\":\"Unable to get configuration from Sipura: .*\"\\}")))
        << jsonLines[2];
    // With --json the summary goes to standard error, so standard output holds one JSON object per
    // adapter; no "new" clause appears because no entry is new.
    EXPECT_EQ(json.Err, "Backed up 2 of 3 adapters into .; 1 changed; 1 failed\n");
}

TEST_F(FleetCli, BackupWithoutAListNamesTheMissingFile)
{
    // office exists but holds no list, so --dir finds the folder yet no Adapters.list.
    fs::create_directory(Folder / "office");
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"backup"}, {"backup", "--dir", "office"}}) {
        TCliResult result = Run(arguments);
        // Status 2 and empty standard output for both runs; the message names the path as given,
        // relative to the working directory.
        EXPECT_EQ(result.Status, 2);
        EXPECT_NE(result.Err.find(arguments.size() == 1 ? " Adapters.list is missing" : " office/Adapters.list is missing"),
                  std::string::npos) << result.Err;
        EXPECT_EQ(result.Out, "");
    }
    EXPECT_EQ(Run({"backup", "--list", "devices"}).Status, 2);  // a list of its own needs --dir
    EXPECT_FALSE(fs::exists(Folder / "Versions"));
}

// A list from a pipe is read once, whole: every adapter asked, the count
// of what was saved true.
TEST_F(FleetCli, BackupReadsAListFromStandardInput)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    Write("devices", "one " + simulator.Address() + "\ntwo " + simulator.Address() + "\n");
    // The shell redirects a file to standard input, so /dev/stdin names that file.
    TCliResult result = RunCli("/bin/sh", {"-c", std::string(DOVRANI_CLI) + " backup --list /dev/stdin --dir saved < devices"},
                               Folder.string(), {{"DOVRANI_PASSWORD", ""}});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(fs::exists(Folder / "saved" / "one.Sipura"));
    EXPECT_TRUE(fs::exists(Folder / "saved" / "two.Sipura"));
    EXPECT_NE(result.Out.find("Backed up 2 of 2 adapters into saved; 0 changed; 2 new\n"), std::string::npos) << result.Out;

    // Here /dev/stdin is a pipe, which can be read only once, so the list has to be taken in a
    // single pass.
    TCliResult piped = RunCli("/bin/sh", {"-c", "cat devices | " + std::string(DOVRANI_CLI)
                                                    + " backup --list /dev/stdin --dir saved --json"},
                              Folder.string(), {{"DOVRANI_PASSWORD", ""}});
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(Lines(piped.Out).size(), 2u) << piped.Out;
    // Both entries already exist in saved, so the summary has no "new" clause, and in JSON mode it
    // goes to standard error.
    EXPECT_EQ(piped.Err, "Backed up 2 of 2 adapters into saved; 0 changed\n");
}

// Every model the simulator shows: product, software, MAC address and
// serial number read from the kept pages, without asking the adapters.
TEST_F(FleetCli, AdaptersListsWhatTheKeptPagesTell)
{
    TSimulatorProcess phone(DOVRANI_SIMULATOR, {"--model", "phone"});
    TSimulatorProcess twoPort(DOVRANI_SIMULATOR, {"--model", "two-port"});
    TSimulatorProcess router(DOVRANI_SIMULATOR, {"--model", "router"});
    EXPECT_EQ(Run({"adapters", "add", "phone", phone.Address()}).Status, 0);
    EXPECT_EQ(Run({"adapters", "add", "twoport", twoPort.Address()}).Status, 0);
    // Only router is added with a page path; the other entries keep a null page.
    EXPECT_EQ(Run({"adapters", "add", "router", router.Address(), ModelPagePath(TAdapterModel::Router)}).Status, 0);
    // spare on port 9 gets no backup, so the backup below exits 1, yet the other three are saved.
    EXPECT_EQ(Run({"adapters", "add", "spare", "127.0.0.1:9"}).Status, 0);
    ASSERT_EQ(Run({"backup", "--dir", "."}).Status, 1);  // the spare answers nothing

    TCliResult result = Run({"adapters", "--json"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    const auto lines = Lines(result.Out);
    ASSERT_EQ(lines.size(), 4u) << result.Out;
    // backed_up is a UTC time in ISO 8601 form, matched by a pattern because it is the time of the
    // run.
    const std::string time = "\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\"";
    // Name and address go into the pattern unescaped; their dots match any character, which still
    // accepts the literal text.
    const auto expect = [&](std::size_t line, const std::string& name, const std::string& address,
                            const std::string& page, const std::string& rest) {
        const std::string pattern = "\\{\"name\":\"" + name + "\",\"address\":\"" + address + "\",\"page\":" + page
                                    + ",\"product\":" + rest;
        EXPECT_TRUE(std::regex_match(lines[line], std::regex(pattern))) << lines[line];
    };
    expect(0, "phone", phone.Address(), "null",
           "\"SPA-3000\",\"software\":\"3\\.1\\.20\\(GW\\)\",\"mac\":\"000E08123456\",\"serial\":\"88012BA00042\","
           "\"backed_up\":" + time + "\\}");
    expect(1, "twoport", twoPort.Address(), "null",
           "\"PAP2T\",\"software\":\"5\\.1\\.5\\(LS\\)\",\"mac\":\"0018F8654321\",\"serial\":\"FL6000A00042\","
           "\"backed_up\":" + time + "\\}");
    expect(2, "router", router.Address(), "\"/admin/voice/advanced\"",
           "\"SPA-2102\",\"software\":\"3\\.3\\.6\",\"mac\":\"001310ABCDEF\",\"serial\":\"FM500GA00042\","
           "\"backed_up\":" + time + "\\}");
    // spare was never saved, so every field read from a page is null.
    expect(3, "spare", "127\\.0\\.0\\.1:9", "null",
           "null,\"software\":null,\"mac\":null,\"serial\":null,\"backed_up\":null\\}");

    TCliResult table = Run({"adapters"});
    EXPECT_EQ(table.Status, 0);
    EXPECT_EQ(Lines(table.Out).size(), 5u);
    EXPECT_EQ(Lines(table.Out)[0].rfind("NAME ", 0), 0u) << table.Out;
}

// Edits keep the other lines; refused ones are usage errors and leave the
// list as it was.
TEST_F(FleetCli, AdaptersAddAndRemoveKeepTheRestOfTheList)
{
    // A comment ending in "\r\n" and a comment after an address: each edit must leave these bytes
    // as they are.
    const std::string head = "# office\r\nfront 127.0.0.2  # desk\n";
    Write("Adapters.list", head);
    // The http URL is reduced to its host, and the new line ends in "\n" whatever the existing
    // lines use.
    EXPECT_EQ(Run({"adapters", "add", "back", "http://127.0.0.3/"}).Out, "Added back 127.0.0.3 to Adapters.list\n");
    EXPECT_EQ(ReadWholeFile((Folder / "Adapters.list").string()), head + "back 127.0.0.3\n");
    // Refused in turn: a name already listed, text that isn't an address, an https URL, add
    // without an address, remove of an unknown name, and rename without a new name.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"adapters", "add", "front", "127.0.0.9"},
             {"adapters", "add", "new", "not an address"},
             {"adapters", "add", "new", "https://127.0.0.9"},
             {"adapters", "add", "new"},
             {"adapters", "remove", "nobody"},
             {"adapters", "rename", "front"}}) {
        TCliResult result = Run(arguments);
        EXPECT_EQ(result.Status, 2) << arguments[2];
        EXPECT_EQ(result.Err.rfind("dovrani-cli: ", 0), 0u);
        EXPECT_EQ(ReadWholeFile((Folder / "Adapters.list").string()), head + "back 127.0.0.3\n");
    }
    EXPECT_EQ(Run({"adapters", "remove", "front"}).Status, 0);
    // remove takes front's whole line, trailing comment included; the heading comment and back
    // stay.
    EXPECT_EQ(ReadWholeFile((Folder / "Adapters.list").string()), "# office\r\nback 127.0.0.3\n");
}

// A listed adapter renamed from the command line keeps one history: the
// next backup goes on in the renamed entry, and no entry of the old name
// comes back.
TEST_F(FleetCli, ARenamedAdapterKeepsOneHistory)
{
    TSimulatorProcess front(DOVRANI_SIMULATOR);
    Write("Adapters.list", "SPA-3000-000002 " + front.Address() + "\n");
    ASSERT_EQ(Run({"backup"}).Status, 0);
    ChangeTwoSettings(front.Address());

    TCliResult renamed = Run({"adapters", "rename", "SPA-3000-000002", "Reception"});
    EXPECT_EQ(renamed.Status, 0) << renamed.Err;
    EXPECT_EQ(renamed.Out, "SPA-3000-000002 renamed to Reception\n");
    EXPECT_EQ(ReadWholeFile((Folder / "Adapters.list").string()), "Reception " + front.Address() + "\n");

    TCliResult backup = Run({"backup"});
    EXPECT_EQ(backup.Status, 0) << backup.Err;
    // "1 changed" rather than new: Reception's backup is compared with the content saved under the
    // old name.
    EXPECT_NE(backup.Out.find("Backed up 1 of 1 adapter into .; 1 changed"), std::string::npos) << backup.Out;
    EXPECT_TRUE(fs::exists(Folder / "Reception.Sipura"));
    EXPECT_FALSE(fs::exists(Folder / "SPA-3000-000002.Sipura"));
    EXPECT_FALSE(fs::exists(Folder / "Versions" / "SPA-3000-000002.Sipura"));
    // The state before the change is Reception's version now.
    int versions = 0;
    // Only .Sipura files count as versions; the folder also holds other files, such as History.
    for (const auto& item : fs::directory_iterator(Folder / "Versions" / "Reception.Sipura"))
        versions += item.path().extension() == ".Sipura";
    EXPECT_EQ(versions, 1);

    // The plain command does the same, and a taken name is refused.
    Write("other.Sipura", "1=a\r\n");
    TCliResult taken = Run({"rename", "Reception", "other"});
    EXPECT_EQ(taken.Status, 4);
    EXPECT_NE(taken.Err.find("other.Sipura exists"), std::string::npos) << taken.Err;
    EXPECT_EQ(Run({"rename", "Reception", "Desk"}).Status, 0);
    EXPECT_EQ(ReadWholeFile((Folder / "Adapters.list").string()), "Desk " + front.Address() + "\n");
}

} // namespace
