// dovrani-cli as a user runs it: a process in a scratch folder, against
// simulator processes on 127.0.0.1; what it prints, its exit status and the
// files it leaves.
#include "AdapterPage.h"
#include "CliProcess.h"
#include "ClosedPort.h"
#include "ScriptedPeer.h"
#include "device/DeviceHttp.h"
#include "files/FileReplace.h"
#include "compare/PageDetails.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "ProfilePages.h"
#include "TwoModelPages.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "config/Sipura.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <regex>
#include <string>
#include <vector>
#include <thread>

// The test process's own environment; the killed backup below is spawned with it whole, so
// DOVRANI_PASSWORD and DOVRANI_USER are not blanked there as Run blanks them.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Writes the bytes in binary mode, so no line ending is changed, then sets the mode. The default,
// owner read and write only (0600), matters: a password file that its group may read is refused,
// and the tests compare entries byte for byte.
void WriteBytes(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write)
{
    // The stream is a temporary, closed at the end of this statement, so the file is whole before
    // its mode is set.
    std::ofstream(path, std::ios::binary) << bytes;
    // Replaces the mode of a file that already existed too, so rewriting a file always leaves the
    // mode given here.
    fs::permissions(path, mode);
}

// The simulator's present configuration as an entry file holds it.
std::string AdapterEntry(const std::string& address, const std::string& pagePath = "/admin/advanced")
{
    // The expected entry is made in this process from the same page the command line reads, so a
    // test can compare the file the command wrote against it byte for byte.
    TDeviceHttp http;
    TSipura config;
    // The raw page is kept in Data, and ParsePage reads its fields from there; the page path
    // defaults to the one the command line reads unless --page names another.
    config.Data = http.Fetch(address, pagePath);
    config.ParsePage();
    // The text form of an entry: one line per setting, each ending in CR LF, as the literal
    // entries written in these tests show.
    return config.SaveToText();
}

// Each test runs the command line in a fresh scratch folder and inspects what it left there.
class Cli : public testing::Test {
protected:
    void SetUp() override
    {
        // One folder per test process, named by its pid, so two test binaries run at once never
        // share one, while the tests of one process reuse it one after another.
        Folder = fs::temp_directory_path() / ("dovrani-cli-" + std::to_string(::getpid()));
        // Clears what a run killed before TearDown left behind, so Files() sees only what this
        // test made.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    // Removes the folder with everything the command and the test wrote.
    void TearDown() override { fs::remove_all(Folder); }

    // No password from the environment of whoever runs the tests.
    TCliResult Run(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {},
                   const std::string& program = DOVRANI_CLI)
    {
        // emplace never overwrites, so a value the caller gave stays; otherwise the variable is
        // given an empty value, which RunCli takes as removing it. For example, Run(args,
        // {{"DOVRANI_PASSWORD", "Wrong-4"}}) keeps Wrong-4 and removes DOVRANI_USER.
        environment.emplace("DOVRANI_PASSWORD", "");
        environment.emplace("DOVRANI_USER", "");
        // No typed input is passed, so standard input is not a terminal: a send without --yes then
        // asks nothing and stops with status 3.
        return RunCli(program, arguments, Folder.string(), environment);
    }

    // Every file the command left in the folder, by path under it.
    std::vector<std::string> Files() const
    {
        // Only regular files are counted: the folders the command makes, such as saved or
        // Versions, do not appear, though the files inside them do.
        std::vector<std::string> names;
        // Recurses, so a path such as saved/front.Sipura shows, relative to the scratch folder.
        for (const auto& item : fs::recursive_directory_iterator(Folder))
            if (item.is_regular_file())
                names.push_back(fs::relative(item.path(), Folder).string());
        // Directory iteration order is unspecified; sorting lets a test compare the result with a
        // literal list, for example {"Home.Sipura", "devices"}.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Folder;
};

// Help asked for goes to standard output with exit 0; a mistake's usage to
// standard error with exit 2.
TEST_F(Cli, SimulatorHelpIsItsUsageOnStandardOutput)
{
    // The simulator is run straight through RunCli: it has no password variables to blank.
    const TCliResult help = RunCli(DOVRANI_SIMULATOR, {"--help"}, Folder.string());
    EXPECT_EQ(help.Status, 0);
    // rfind with position 0 can only match at the start, so the check is that the output begins
    // with the usage line.
    EXPECT_EQ(help.Out.rfind("usage: dovrani-simulator PORT", 0), 0u) << help.Out;
    EXPECT_EQ(help.Err, "");
    // An unknown model is a usage mistake: status 2, nothing on standard output, and the usage on
    // standard error.
    const TCliResult wrong = RunCli(DOVRANI_SIMULATOR, {"--model", "fax"}, Folder.string());
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_EQ(wrong.Out, "");
    EXPECT_EQ(wrong.Err.rfind("usage: dovrani-simulator PORT", 0), 0u) << wrong.Err;
}

TEST_F(Cli, FetchSavesTheAdaptersConfigurationAsAnEntry)
{
    // A simulator process serving a default adapter page, at the address Address() gives.
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    TCliResult result = Run({"fetch", simulator.Address(), "Home"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    // Both progress lines, exactly; the entry is named without its .Sipura extension.
    EXPECT_EQ(result.Out, "Copying Sipura configuration to Home\nSipura configuration copied to Home\n");
    EXPECT_EQ(result.Err, "");
    // The file is the adapter's entry, as AdapterEntry makes it in this process.
    EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), AdapterEntry(simulator.Address()));
    // Masking with perms::all keeps only the permission bits: the entry must be readable and
    // writable by its owner alone.
    EXPECT_EQ(fs::status(Folder / "Home.Sipura").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Cli, FetchFromAnUnreachableAdapterKeepsTheEntryAsItWas)
{
    // An address the command can't get a configuration from, as the expected status 1 and message
    // show.
    TClosedPort closed;
    // The entry that a failed fetch must leave untouched.
    WriteBytes(Folder / "Home.Sipura", "1=old\r\n");
    TCliResult result = Run({"fetch", closed.Address(), "Home"});
    EXPECT_EQ(result.Status, 1);
    // Only the start of the message is fixed; the reason after the colon is not checked here.
    EXPECT_EQ(result.Err.rfind("dovrani-cli: Unable to get configuration from Sipura at " + closed.Address() + ": ", 0),
              0u)
        << result.Err;
    EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), "1=old\r\n");

    // A failed fetch into a name with no entry yet must not leave an empty or partial file behind.
    result = Run({"fetch", closed.Address(), "New"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_FALSE(fs::exists(Folder / "New.Sipura"));
}

TEST_F(Cli, SendWritesTheEntryToTheAdapter)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    // The adapter's present entry is the starting point, so exactly one setting differs from what
    // the adapter holds.
    TSipura entry;
    entry.LoadFromText(AdapterEntry(simulator.Address()));
    // The entry must hold more than a handful of fields for the change below to be a meaningful
    // round trip.
    ASSERT_GT(entry.Values.Count(), 10u);
    // The first plain field takes a new value.
    auto field = std::find_if(entry.Values.begin(), entry.Values.end(), [](auto& f) { return !f.Options; });
    field->Value = "changed by the command line";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

    // --yes answers the question that send would otherwise ask on a terminal.
    TCliResult result = Run({"send", simulator.Address(), "Home", "--yes"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    // regex_match needs the whole output to match; the count of settings checked depends on the
    // page, so it is left open as [0-9]+.
    EXPECT_TRUE(std::regex_match(
        result.Out, std::regex("Copying Home to Sipura\nHome copied to Sipura\nChecking Home on Sipura\nAll [0-9]+ settings took\n")))
        << result.Out;
    // The adapter now gives back exactly the edited entry: the new value took and nothing else
    // changed.
    EXPECT_EQ(AdapterEntry(simulator.Address()), entry.SaveToText());
}

// A small page written out here, served by the simulator, and the bytes the
// round trip must give, written out here too.
TEST_F(Cli, ASmallPageComesAndGoesAsTheBytesWrittenHere)
{
    // A page with one text input, 46, and one select, 12, posting to the form action that a send
    // must then use.
    WriteBytes(Folder / "page.html",
               "<html><body><form method=\"post\" action=\"/admin/asipura.spa\">"
               "<input type=\"text\" name=\"46\" value=\"hello world\">"
               "<select name=\"12\"><option value=\"1\" selected>Yes</option><option value=\"0\">No</option></select>"
               "</form></body></html>");
    // The simulator serves the page file named as its argument instead of its own page.
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {(Folder / "page.html").string()});
    TCliResult fetched = Run({"fetch", simulator.Address(), "Home"});
    ASSERT_EQ(fetched.Status, 0) << fetched.Err;
    // A space in a value is saved as "+"; a select is saved as its shown option, then each option
    // as label=value. So 12, with Yes (1) selected and No (0), becomes "12=Yes|Yes=1|No=0". Every
    // line ends in CR LF.
    EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), "46=hello+world\r\n12=Yes|Yes=1|No=0\r\n");

    // The same fields with a new text and the other option chosen.
    WriteBytes(Folder / "Home.Sipura", "46=new+value\r\n12=No|Yes=1|No=0\r\n");
    TCliResult sent = Run({"send", simulator.Address(), "Home", "--yes"});
    ASSERT_EQ(sent.Status, 0) << sent.Err;
    // Fetch with only an address reads the default page path.
    const std::string shown = TDeviceHttp().Fetch(simulator.Address());
    EXPECT_NE(shown.find("name=\"46\" value=\"new value\""), std::string::npos) << shown;
    // The option may be marked selected before or after its value attribute; either form counts as
    // chosen.
    EXPECT_TRUE(shown.find("<option selected value=\"0\">No<") != std::string::npos
                || shown.find("<option value=\"0\" selected>No<") != std::string::npos)
        << shown;
    // Fetching again must give back the very bytes written, so nothing is lost or reordered on the
    // way.
    TCliResult back = Run({"fetch", simulator.Address(), "Back"});
    ASSERT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(ReadWholeFile(Folder / "Back.Sipura"), "46=new+value\r\n12=No|Yes=1|No=0\r\n");
}

// Without a terminal and without --yes, send must not write, even with a changed entry waiting.
TEST_F(Cli, SendWithoutATerminalOrYesSendsNothing)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    const std::string before = AdapterEntry(simulator.Address());
    TSipura entry;
    entry.LoadFromText(before);
    auto field = std::find_if(entry.Values.begin(), entry.Values.end(), [](auto& f) { return !f.Options; });
    field->Value = "never sent";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

    // No typed input, so no terminal: status 3, and the message names both the missing terminal
    // and --yes as the way out.
    TCliResult result = Run({"send", simulator.Address(), "Home"});
    EXPECT_EQ(result.Status, 3);
    EXPECT_NE(result.Err.find("no terminal"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("--yes"), std::string::npos) << result.Err;
    // The adapter still serves what it held before.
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
    // The question, which goes to standard error, as checked below.
    const std::string question =
        "Are you sure you want to overwrite your current Sipura configuration with the Home configuration [y/N] ";

    // Four refusals: an empty line (the default, N), "n", "no" and the terminal's end-of-file key
    // (Ctrl-D). Each must end with status 3 and leave the adapter as it was.
    for (std::string answer : {"\n", "n\n", "no\n", "\x04"}) {
        // With typed input, RunCli gives the command a terminal as standard input, so the question
        // is asked.
        TCliResult result = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, answer);
        EXPECT_EQ(result.Status, 3) << answer;
        EXPECT_NE(result.Err.find(question), std::string::npos) << result.Err;
        // Nothing was copied, so neither progress line may appear.
        EXPECT_EQ(result.Out.find("copied"), std::string::npos);
        EXPECT_EQ(AdapterEntry(simulator.Address()), before);
    }
    // Only "y" writes.
    TCliResult result = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, "y\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    // regex_search with $ lets preview lines come first and requires the write and check lines to
    // end the output.
    EXPECT_TRUE(std::regex_search(
        result.Out, std::regex("Copying Home to Sipura\nHome copied to Sipura\nChecking Home on Sipura\nAll [0-9]+ settings took\n$")))
        << result.Out;
    EXPECT_EQ(AdapterEntry(simulator.Address()), entry.SaveToText());
}

TEST_F(Cli, SendFailuresSayWhich)
{
    TClosedPort closed;
    // A missing entry ends with status 4 before any connection, and the message carries the
    // system's reason for the failed open.
    TCliResult missing = Run({"send", closed.Address(), "Gone", "--yes"});
    EXPECT_EQ(missing.Status, 4);
    EXPECT_EQ(missing.Err, "dovrani-cli: Cannot open file Gone.Sipura: No such file or directory\n");

    WriteBytes(Folder / "Home.Sipura", "1=a\r\n");
    // An entry that exists but can't be written to the adapter ends with status 1, like a failed
    // fetch.
    TCliResult unreachable = Run({"send", closed.Address(), "Home", "--yes"});
    EXPECT_EQ(unreachable.Status, 1);
    EXPECT_EQ(unreachable.Err.rfind("dovrani-cli: Unable to save configuration to Sipura at " + closed.Address() + ": ", 0),
              0u)
        << unreachable.Err;
}

TEST_F(Cli, UsageErrorsEndWithStatusTwo)
{
    // Each case must end with status 2, a message that starts with "dovrani-cli: ", nothing on
    // standard output and no file in the folder. The cases: no command, an unknown command, a
    // missing or extra argument, a name with a slash or an empty name, an unknown option, a
    // repeated --yes, backup without --dir or --list, --jobs of 0, of x or with no value, diff
    // with one side, and names with a reserved prefix.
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
        {"fetch", "127.0.0.1:1", ".replace-home"},
        {"import", "profile.xml", ".keep-AbC123", "--like", "a"},
    };
    for (const auto& arguments : cases) {
        TCliResult result = Run(arguments);
        // The arguments joined into one line, to name the failing case in the message.
        std::string shown;
        for (const auto& word : arguments)
            shown += " " + word;
        EXPECT_EQ(result.Status, 2) << shown;
        EXPECT_EQ(result.Err.rfind("dovrani-cli: ", 0), 0u) << shown << ": " << result.Err;
        EXPECT_EQ(result.Out, "") << shown;
        // An empty list from Files(): a usage error writes nothing, not even a folder with a file
        // in it.
        EXPECT_EQ(Files(), std::vector<std::string>{}) << shown;
    }
    // The reserved prefix is refused with its own message, and the refused name is shown after it.
    TCliResult temporary = Run({"fetch", "127.0.0.1:1", ".replace-home"});
    EXPECT_EQ(temporary.Err, "dovrani-cli: A name can't begin with \".replace-\" or \".keep-\": such names are kept "
                             "for files being written: .replace-home\n");
}

TEST_F(Cli, PasswordsOnTheCommandLineAreRefusedWithoutShowingThem)
{
    // Both forms, with the value inside the option and after it, must be refused with status 2,
    // must point to --password-file, and must never echo the password.
    for (std::string option : {"--password=Sekrit-1", "--password"}) {
        TCliResult result = Run({"fetch", "127.0.0.1:1", "Home", option, "Sekrit-1"});
        EXPECT_EQ(result.Status, 2);
        EXPECT_NE(result.Err.find("--password-file"), std::string::npos) << result.Err;
        EXPECT_EQ(result.Err.find("Sekrit"), std::string::npos) << result.Err;
    }
}

TEST_F(Cli, EveryCommandHasHelp)
{
    // Each command's --help ends with status 0 and prints a usage line that starts with the
    // command's own name.
    for (std::string command : {"fetch", "send", "diff", "versions", "changes", "backup"}) {
        TCliResult result = Run({command, "--help"});
        EXPECT_EQ(result.Status, 0) << command;
        EXPECT_EQ(result.Out.rfind("usage: dovrani-cli " + command + " ", 0), 0u) << result.Out;
    }
    // The top-level help must also tell what the exit statuses mean.
    TCliResult result = Run({"--help"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Out.find("Exit status"), std::string::npos);
}

TEST_F(Cli, PasswordFileReadableByOthersIsRefused)
{
    // Group read makes the mode 0640: refused with status 3 and advice to chmod 600, while the
    // password itself is shown nowhere.
    WriteBytes(Folder / "password", "Sekrit-2\n", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TCliResult result = Run({"fetch", "127.0.0.1:1", "Home", "--password-file", "password"});
    EXPECT_EQ(result.Status, 3);
    EXPECT_NE(result.Err.find("chmod 600"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find("Sekrit"), std::string::npos);
    EXPECT_EQ(result.Out.find("Sekrit"), std::string::npos);

    // A password file that does not exist ends with status 4, as a missing entry does.
    TCliResult missing = Run({"fetch", "127.0.0.1:1", "Home", "--password-file", "nowhere"});
    EXPECT_EQ(missing.Status, 4);
}

TEST_F(Cli, BackupSavesEveryAdapterAndCountsTheOneThatFailed)
{
    // Two simulators with default pages serve the same entry, which is why every saved file is
    // compared with the first one's entry below.
    TSimulatorProcess first(DOVRANI_SIMULATOR);
    TSimulatorProcess second(DOVRANI_SIMULATOR);
    TClosedPort closed;
    // The list covers the forms a list may take: a comment line, a blank line, a CR LF ending,
    // leading spaces, a tab between the fields, a trailing comment, one address under two names,
    // and a last line with no newline.
    WriteBytes(Folder / "devices", "# the office\n"
                                   "\n"
                                   "front " + first.Address() + "\r\n"
                                   "  back\t" + second.Address() + "   # by the door\n"
                                   "dead " + closed.Address() + "\n"
                                   "front2 " + first.Address());
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved", "--jobs", "2"});
    // One of the four fails, so the status is 1 while the other three are still saved.
    EXPECT_EQ(result.Status, 1) << result.Err;
    const std::string entry = AdapterEntry(first.Address());
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "front.Sipura"), entry);
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "back.Sipura"), entry);
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "front2.Sipura"), entry);
    // The adapter that failed leaves no entry behind.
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
    // A failure names the list's name and address, then the reason.
    EXPECT_NE(failed[0].find("dead " + closed.Address() + ": Unable to get configuration from Sipura"),
              std::string::npos) << failed[0];
    // The summary counts 3 saved of 4, none changed and 3 new, since the folder was empty, and 1
    // failed.
    EXPECT_EQ(last, "Backed up 3 of 4 adapters into saved; 0 changed; 3 new; 1 failed");

    // A second run with one job still reaches the failed adapter and ends with status 1 again.
    TCliResult again = Run({"backup", "--list", "devices", "--dir", "saved", "--jobs", "1"});
    EXPECT_EQ(again.Status, 1);
}

// An adapter that fails leaves what the backup folder holds of it, entry and
// versions, byte for byte; the others are backed up.
TEST_F(Cli, AFailedAdapterLeavesItsEntryAndVersionsAsTheyWere)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    TClosedPort closed;
    // An older entry for dead, so the first backup keeps it as a version.
    fs::create_directory(Folder / "saved");
    WriteBytes(Folder / "saved" / "dead.Sipura", "1=older\r\n");
    WriteBytes(Folder / "devices", "dead " + simulator.Address() + "\n");
    // With dead reachable at first, this run replaces the older entry and keeps the old content.
    ASSERT_EQ(Run({"backup", "--list", "devices", "--dir", "saved"}).Status, 0);
    const auto before = Files();
    // Five files: the list, dead's entry, its version, its kept page and its history.
    ASSERT_EQ(before.size(), 5u);  // the list, the entry, its version, its kept page and its history
    // Each file's bytes, in the sorted order of before, to compare after the failed run.
    std::vector<std::string> bytes;
    for (const auto& file : before)
        bytes.push_back(ReadWholeFile(Folder / file));

    // dead now points at an address that fails, and good at the simulator.
    WriteBytes(Folder / "devices", "dead " + closed.Address() + "\ngood " + simulator.Address() + "\n");
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(result.Status, 1) << result.Err;
    // One of two adapters saved, and it is new, so 0 changed and 1 new.
    EXPECT_NE(result.Out.find("Backed up 1 of 2 adapters into saved; 0 changed; 1 new; 1 failed"), std::string::npos) << result.Out;
    // The list itself was rewritten above; every other file must be byte for byte what it was.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != "devices")
            EXPECT_EQ(ReadWholeFile(Folder / before[i]), bytes[i]) << before[i];
    auto after = Files();
    // Eight: the five from before plus good's entry, its kept page and its history; good is new,
    // so there is no version of it.
    EXPECT_EQ(after.size(), 8u);  // and the good adapter's new entry with its page and history
    EXPECT_TRUE(fs::exists(Folder / "saved" / "good.Sipura"));
}

// The lines come in the list's order, though a slow adapter first in the
// list ends after those below it.
TEST_F(Cli, BackupPrintsItsLinesInListOrder)
{
    // A simulator run with a --delay, so that with four jobs the first adapter in the list
    // finishes after those below it.
    TSimulatorProcess slow(DOVRANI_SIMULATOR, {"--delay", "700"});
    TSimulatorProcess quick(DOVRANI_SIMULATOR);
    TClosedPort closed;
    WriteBytes(Folder / "devices", "slow " + slow.Address() + "\nquick " + quick.Address() + "\ndead "
                                       + closed.Address() + "\nquick2 " + quick.Address() + "\n");
    // Four jobs let all four adapters be read at once.
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved", "--jobs", "4"});
    EXPECT_EQ(result.Status, 1) << result.Err;
    std::istringstream lines(result.Out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string outcome, name;
        // Only result lines count: their first word is ok or FAILED and their second is the name.
        if (words >> outcome >> name && (outcome == "ok" || outcome == "FAILED"))
            names.push_back(name);
    }
    // List order, not the order in which the adapters finished.
    EXPECT_EQ(names, (std::vector<std::string>{"slow", "quick", "dead", "quick2"})) << result.Out;
}

TEST_F(Cli, VersionIsPrinted)
{
    TCliResult result = Run({"--version"});
    EXPECT_EQ(result.Status, 0);
    // The version has three dotted numbers and stands alone on its line.
    EXPECT_TRUE(std::regex_match(result.Out, std::regex("dovrani-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << result.Out;
}

TEST_F(Cli, BackupOfAllGoodAdaptersSucceeds)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    std::string list;
    // Twenty names for one simulator: each gets its own entry file.
    for (int i = 0; i < 20; ++i)
        list += "adapter" + std::to_string(i) + " " + simulator.Address() + "\n";
    WriteBytes(Folder / "devices", list);
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    // The saved folder was made and holds something.
    EXPECT_EQ(fs::directory_iterator(Folder / "saved") == fs::directory_iterator(), false);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(fs::exists(Folder / "saved" / ("adapter" + std::to_string(i) + ".Sipura"))) << i;
    // With no failures the summary ends after "new", with no "failed" part.
    EXPECT_NE(result.Out.find("Backed up 20 of 20 adapters into saved; 0 changed; 20 new\n"), std::string::npos) << result.Out;
}

// A list that can be read only once (a pipe, a process substitution,
// /dev/stdin) is read once: every adapter is asked and the count is true.
TEST_F(Cli, BackupReadsAListThatCanBeReadOnlyOnce)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    TClosedPort closed;
    WriteBytes(Folder / "devices", "one " + simulator.Address() + "\ntwo " + simulator.Address() + "\n");
    WriteBytes(Folder / "mixed", "good " + simulator.Address() + "\ndead " + closed.Address() + "\n");
    // Three ways of giving a list that can be read only once: a pipe, a redirect, and a process
    // substitution. In bash -c, "$0" is the first word after the command string, here the
    // command-line program.
    const std::vector<std::string> commands = {
        "cat devices | \"$0\" backup --list /dev/stdin --dir saved",
        "\"$0\" backup --list /dev/stdin --dir saved < devices",
        "\"$0\" backup --list <(cat devices) --dir saved",
    };
    for (const std::string& command : commands) {
        // A fresh saved folder each time, so every run reports "2 new".
        fs::remove_all(Folder / "saved");
        // bash is the program, and the command line runs under it; Run still blanks the password
        // variables for both.
        TCliResult result = Run({"-c", command, DOVRANI_CLI}, {}, "/bin/bash");
        EXPECT_EQ(result.Status, 0) << command << "\n" << result.Out << result.Err;
        EXPECT_NE(result.Out.find("Backed up 2 of 2 adapters into saved; 0 changed; 2 new\n"), std::string::npos) << result.Out;
        EXPECT_TRUE(fs::exists(Folder / "saved" / "one.Sipura")) << command;
        EXPECT_TRUE(fs::exists(Folder / "saved" / "two.Sipura")) << command;
    }
    // Read once, a list with one failing adapter must still count both lines.
    TCliResult result = Run({"-c", "cat mixed | \"$0\" backup --list /dev/stdin --dir saved", DOVRANI_CLI}, {}, "/bin/bash");
    EXPECT_EQ(result.Status, 1) << result.Out << result.Err;
    EXPECT_NE(result.Out.find("Backed up 1 of 2 adapters into saved; 0 changed; 1 new; 1 failed\n"), std::string::npos) << result.Out;
}

// A bad line is named by its number and hides no other adapter: the rest
// are backed up and the exit status says the list was not whole.
TEST_F(Cli, MalformedListLineIsNamedByItsNumberAndTheRestAreBackedUp)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    const std::string good = "a " + simulator.Address() + "\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {good + "# note\n\nb\n", "devices:4: expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found 1 word: b"},
        {good + "b " + simulator.Address() + " /p extra\n",
         "devices:2: expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found 4 words"},
        {good + "b " + simulator.Address() + " extra\n", "devices:2: unusable page extra"},
        {good + "b https://" + simulator.Address() + "\n", "devices:2: unusable address https://"},
        {good + "x/y " + simulator.Address() + "\n", "devices:2: the name is a file name"},
        {good + "c 127.0.0.1:99999\n", "devices:2: unusable address 127.0.0.1:99999"},
        {good + "d \x1b[31m\n", "devices:2: unusable address \\x1b[31m"},
        {good + ".keep-home " + simulator.Address() + "\n", "devices:2: A name can't begin with \".replace-\""},
    };
    for (const auto& [list, message] : cases) {
        // A fresh saved folder, so the good adapter is new each time.
        fs::remove_all(Folder / "saved");
        WriteBytes(Folder / "devices", list);
        TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved"});
        // A bad line is not a usage error: the status is 1, and the good line is still backed up.
        EXPECT_EQ(result.Status, 1) << list;
        EXPECT_EQ(result.Err.rfind("dovrani-cli: " + message, 0), 0u) << result.Err;
        // One adapter saved of one, in the singular, and the bad line counted as unreadable rather
        // than as a failed adapter.
        EXPECT_NE(result.Out.find("Backed up 1 of 1 adapter into saved; 0 changed; 1 new; 1 line unreadable\n"),
                  std::string::npos)
            << result.Out;
        EXPECT_TRUE(fs::exists(Folder / "saved" / "a.Sipura")) << list;
    }
    // A list that can't be opened ends with status 4 and the system's reason.
    TCliResult missing = Run({"backup", "--list", "nowhere", "--dir", "saved"});
    EXPECT_EQ(missing.Status, 4);
    EXPECT_EQ(missing.Err, "dovrani-cli: Cannot open file nowhere: No such file or directory\n");
}

// Every file under `folder` but `except`, and the outputs: none holds `secret`.
void ExpectNoSecret(const fs::path& folder, const std::string& secret, const TCliResult& result,
                    const std::string& except = "password")
{
    // Neither standard output nor standard error may show the secret.
    EXPECT_EQ(result.Out.find(secret), std::string::npos) << result.Out;
    EXPECT_EQ(result.Err.find(secret), std::string::npos) << result.Err;
    // Every file the commands left, entries, versions and kept pages included, is searched, except
    // the one named by except, which by default is the password file itself.
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file() && item.path().filename() != except) {
            EXPECT_EQ(ReadWholeFile(item.path()).find(secret), std::string::npos) << item.path();
        }
    }
}

TEST_F(Cli, LockedAdapterTakesThePasswordFromAFileOrTheEnvironment)
{
    // Both login schemes the simulator offers must behave the same.
    for (std::string scheme : {"digest", "basic"}) {
        SCOPED_TRACE(scheme);
        // The simulator asks for a login with this password, using the scheme named after --auth.
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--password", "Sekrit-3", "--auth", scheme});
        // With no password given (Run blanks the variables), the fetch fails with status 1, says
        // the adapter asks for a login, and writes no file.
        TCliResult none = Run({"fetch", simulator.Address(), "Home"});
        EXPECT_EQ(none.Status, 1);
        EXPECT_NE(none.Err.find("Unable to get configuration from Sipura at " + simulator.Address()
                                + ": the adapter asks for a login"),
                  std::string::npos) << none.Err;
        EXPECT_FALSE(fs::exists(Folder / "Home.Sipura"));

        // A wrong password from the environment: the message names its source, DOVRANI_PASSWORD,
        // and never its value.
        TCliResult wrong = Run({"fetch", simulator.Address(), "Home"}, {{"DOVRANI_PASSWORD", "Wrong-4"}});
        EXPECT_EQ(wrong.Status, 1);
        EXPECT_NE(wrong.Err.find("the adapter refused the login (password from DOVRANI_PASSWORD)"), std::string::npos)
            << wrong.Err;
        ExpectNoSecret(Folder, "Wrong-4", wrong);

        // The right password in a file, ending in a newline, written with the default mode 0600.
        WriteBytes(Folder / "password", "Sekrit-3\n");
        TCliResult byFile = Run({"fetch", simulator.Address(), "Home", "--password-file", "password"});
        EXPECT_EQ(byFile.Status, 0) << byFile.Err;
        EXPECT_TRUE(fs::exists(Folder / "Home.Sipura"));
        ExpectNoSecret(Folder, "Sekrit-3", byFile);

        // The environment gives the password for the write.
        TCliResult send = Run({"send", simulator.Address(), "Home", "--yes"}, {{"DOVRANI_PASSWORD", "Sekrit-3"}});
        EXPECT_EQ(send.Status, 0) << send.Err;
        ExpectNoSecret(Folder, "Sekrit-3", send);
        // Removed so that the next scheme's first check, no file after a refused login, holds.
        fs::remove(Folder / "Home.Sipura");
    }
}

TEST_F(Cli, BackupOfLockedAdaptersSaysWhichHadNoPassword)
{
    // One adapter open and one locked, in one list.
    TSimulatorProcess open(DOVRANI_SIMULATOR);
    TSimulatorProcess locked(DOVRANI_SIMULATOR, {"--password", "Sekrit-5"});
    WriteBytes(Folder / "devices", "open " + open.Address() + "\nlocked " + locked.Address() + "\n");
    TCliResult without = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(without.Status, 1);
    // "FAILED" is followed by two spaces: the result word is padded to eight characters, as "ok"
    // is padded to "ok      " below.
    EXPECT_NE(without.Out.find("FAILED  locked " + locked.Address()
                               + ": Unable to get configuration from Sipura: the adapter asks for a login"),
              std::string::npos) << without.Out;

    // The password file holds a second line after the password; with it, the locked adapter is
    // backed up too.
    WriteBytes(Folder / "password", "Sekrit-5\nadmin\n");
    TCliResult with = Run({"backup", "--list", "devices", "--dir", "saved", "--password-file", "password"});
    EXPECT_EQ(with.Status, 0) << with.Out;
    EXPECT_TRUE(fs::exists(Folder / "saved" / "locked.Sipura"));
    // The password appears in none of the backup's outputs or files.
    ExpectNoSecret(Folder, "Sekrit-5", with);
}

TEST_F(Cli, FetchKeepsWhatTheEntryHeldAsAVersion)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    WriteBytes(Folder / "Home.Sipura", "1=old\r\n");
    TClosedPort closed;
    // A failed fetch keeps no version: the Versions folder is never made.
    EXPECT_EQ(Run({"fetch", closed.Address(), "Home"}).Status, 1);
    EXPECT_FALSE(fs::exists(Folder / "Versions"));

    TCliResult result = Run({"fetch", simulator.Address(), "Home"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    std::vector<fs::path> versions;
    // Versions of Home.Sipura live in Versions/Home.Sipura; only files ending in .Sipura are
    // versions.
    for (const auto& item : fs::directory_iterator(Folder / "Versions" / "Home.Sipura"))
        if (item.path().extension() == ".Sipura")  // not the kept page
            versions.push_back(item.path());
    ASSERT_EQ(versions.size(), 1u);
    // The version holds exactly what the entry held before the fetch replaced it.
    EXPECT_EQ(ReadWholeFile(versions[0]), "1=old\r\n");
    EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), AdapterEntry(simulator.Address()));

    // The version by its name, as diff takes it.
    TCliResult diff = Run({"diff", "Home", "Home@" + versions[0].stem().string()});
    EXPECT_EQ(diff.Status, 0) << diff.Err;
    // Home now holds the adapter's entry, which has no setting 1, and the version has 1=old, so
    // the left side shows (none).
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
    // Only the older content is kept as a version, in the backup folder's own Versions.
    EXPECT_EQ(saved, std::vector<std::string>{"2=older\r\n"});
}

TEST_F(Cli, DiffShowsTheSettingsThatDiffer)
{
    // Setting 2 changes, 3 changes its chosen option, 4 is only in A and 5 only in B, where its
    // value holds a byte above 0x7F.
    WriteBytes(Folder / "A.Sipura", "1=one\r\n2=two\r\n3=three|Yes=1|No=0\r\n4=gone\r\n");
    WriteBytes(Folder / "B.Sipura", "1=one\r\n2=zwei\r\n3=No|Yes=1|No=0\r\n5=caf\xe9\r\n");
    TCliResult text = Run({"diff", "A", "B"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    // The text form: "< left", "> right", each differing name with its two sides, then the counts.
    // A byte above 0x7F is shown as \xe9.
    EXPECT_EQ(text.Out, "< A\n> B\n"
                        "2\n  < \"two\"\n  > \"zwei\"\n"
                        "3\n  < \"three\"\n  > \"No\"\n"
                        "4\n  < \"gone\"\n  > (none)\n"
                        "5\n  < (none)\n  > \"caf\\xe9\"\n"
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

    // No differences: count 0 and an empty differences array.
    TCliResult same = Run({"diff", "A", "A", "--json"});
    EXPECT_EQ(same.Out, "{\"left\": \"A\", \"right\": \"A\", \"count\": 0, \"changed\": 0, \"onlyLeft\": 0, "
                        "\"onlyRight\": 0,\n \"differences\": []}\n");
    EXPECT_EQ(Run({"diff", "A", "A"}).Out, "< A\n> A\nNo settings differ\n");
    // As git diff --exit-code: 1 when the sides differ.
    EXPECT_EQ(Run({"diff", "A", "B", "--exit-code"}).Status, 1);
    EXPECT_EQ(Run({"diff", "A", "A", "--exit-code"}).Status, 0);

    // A side whose entry file is missing ends with status 4.
    EXPECT_EQ(Run({"diff", "A", "Missing"}).Status, 4);
    TClosedPort closed;
    // An "adapter:" side is read live from that address; a failed read ends with status 1 without
    // --exit-code.
    TCliResult unreachable = Run({"diff", "A", "adapter:" + closed.Address()});
    EXPECT_EQ(unreachable.Status, 1);
    EXPECT_EQ(unreachable.Err.rfind("dovrani-cli: Unable to get configuration from Sipura at " + closed.Address() + ": ", 0),
              0u);

    // With --exit-code, 1 means "differ" only: an adapter that can't be read
    // or refuses ends with 5, a missing entry with 4.
    TScriptedPeer refusing("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    // With --exit-code, an adapter that can't be read and one that refuses both end with 5, so 1
    // keeps meaning only that the sides differ.
    for (const std::string& adapter : {"adapter:" + closed.Address(), "adapter:" + refusing.Address()}) {
        TCliResult failed = Run({"diff", "A", adapter, "--exit-code"});
        EXPECT_EQ(failed.Status, 5) << adapter;
        EXPECT_EQ(failed.Err.rfind("dovrani-cli: Unable to get configuration from Sipura at ", 0), 0u) << failed.Err;
    }
    EXPECT_EQ(Run({"diff", "A", "Missing", "--exit-code"}).Status, 4);
}

TEST_F(Cli, DiffWithAnAdapterShowsItsCaptionsAndLeavesMaskedPasswordsOut)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    // The entry is fetched from the simulator itself, so the only differences are the changes made
    // below.
    ASSERT_EQ(Run({"fetch", simulator.Address(), "Home"}).Status, 0);
    // Every field of the entry changed: the plain ones to a new value.
    TSipura entry;
    entry.LoadFromFile((Folder / "Home.Sipura").string());
    // Counts the plain fields changed, to predict the changed count below.
    std::size_t plain = 0;
    for (auto& field : entry.Values)
        if (!field.Options) {
            field.Value = "x";
            ++plain;
        }
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

    // The live adapter's page is the other side, so its captions are known.
    TCliResult json = Run({"diff", "Home", "adapter:" + simulator.Address(), "--json"});
    EXPECT_EQ(json.Status, 0) << json.Err;
    // A caption from the page, and masked passwords neither compared nor shown.
    EXPECT_NE(json.Out.find("{\"caption\": \"Static IP\", \"name\": \"29128\", \"state\": \"changed\""),
              std::string::npos) << json.Out.substr(0, 600);
    TDeviceHttp http;
    // The fields that the adapter's page shows as masked passwords.
    const TNameSet masked = ReadPageDetails(http.Fetch(simulator.Address())).MaskedNames();
    ASSERT_FALSE(masked.empty());
    // A masked field must not appear in the JSON at all, neither compared nor shown.
    for (const auto& name : masked)
        EXPECT_EQ(json.Out.find("\"name\": \"" + name + "\""), std::string::npos) << name;
    // Every changed plain field counts except the masked ones; for example, 120 plain fields of
    // which 5 are masked would give "changed": 115.
    EXPECT_NE(json.Out.find("\"changed\": " + std::to_string(plain - masked.size()) + ","), std::string::npos)
        << json.Out.substr(0, 200);
    TCliResult text = Run({"diff", "Home", "adapter:" + simulator.Address()});
    // In the text form a caption comes first and the name follows in parentheses.
    EXPECT_NE(text.Out.find("Static IP (29128)\n  < \"x\"\n"), std::string::npos) << text.Out.substr(0, 300);
}

TEST_F(Cli, SendShowsWhatWillChangeBeforeAsking)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    ASSERT_EQ(Run({"fetch", simulator.Address(), "Home"}).Status, 0);
    // The entry matches the adapter, so the preview names the adapter's product and says nothing
    // would change; the answer "n" sends nothing.
    TCliResult unchanged = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, "n\n");
    EXPECT_EQ(unchanged.Status, 3);
    EXPECT_NE(unchanged.Out.find("Adapter: SPA-3000, software version 3.1.20(GW)\n"), std::string::npos)
        << unchanged.Out;
    EXPECT_NE(unchanged.Out.find("The adapter already has this configuration\n"), std::string::npos);

    TSipura entry;
    entry.LoadFromFile((Folder / "Home.Sipura").string());
    // The field at index 4 is changed, and a name the adapter doesn't have is added.
    entry.Values[4].Value = "changed";
    entry.Values.Add("unknown-1").Value = "a";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());
    TCliResult changed = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Home"}, Folder.string(), {}, "n\n");
    EXPECT_EQ(changed.Status, 3);
    // One change and one unknown setting are each counted in the singular.
    EXPECT_NE(changed.Out.find("1 setting will change\n1 setting of this entry is unknown to this adapter\n"),
              std::string::npos) << changed.Out;
    // One unknown name among many is no warning.
    EXPECT_EQ(changed.Out.find("Warning"), std::string::npos);

    // An entry of another model: few of its names on the adapter.
    TSipura other;
    // Twenty names the adapter doesn't have, plus one it has: 1 known of 21.
    for (int i = 0; i < 20; ++i)
        other.Values.Add("other-" + std::to_string(i)).Value = "v";
    other.Values.Add(entry.Values[0].Name).Value = entry.Values[0].Value;
    WriteBytes(Folder / "Other.Sipura", other.SaveToText());
    // An empty answer refuses, so only the warning is checked, and nothing is written.
    TCliResult guard = RunCli(DOVRANI_CLI, {"send", simulator.Address(), "Other"}, Folder.string(), {}, "\n");
    EXPECT_EQ(guard.Status, 3);
    // Few of the entry's names are on the adapter, so a warning says the entry may be for another
    // model.
    EXPECT_NE(guard.Out.find("Warning: only 1 of its 21 settings are among the "), std::string::npos) << guard.Out;

    // A preview that can't be had still asks.
    TClosedPort closed;
    // The adapter can't be read for the preview: that is said, and the question is still asked on
    // standard error.
    TCliResult unreachable = RunCli(DOVRANI_CLI, {"send", closed.Address(), "Home"}, Folder.string(), {}, "n\n");
    EXPECT_EQ(unreachable.Status, 3);
    EXPECT_NE(unreachable.Out.find("The adapter's present configuration can't be read at " + closed.Address() + ": "),
              std::string::npos);
    EXPECT_NE(unreachable.Err.find("[y/N]"), std::string::npos);
}

// An answer "HTTP/1.1 200 OK" with `body`, its length given as `length`.
std::string Answer(const std::string& body, std::size_t length)
{
    // The Content-Length given may differ from the body's real size, so an answer cut short can be
    // made, as with 600 of its bytes below.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + body;
}

// A page that holds no settings, or is cut short, is no backup: the entry
// keeps its content, a new one is not made, and the reason is given.
TEST_F(Cli, APageWithoutSettingsOrCutShortIsAFailedFetch)
{
    // A login form: a page that holds no settings.
    const std::string login = "<html><body><form action=\"login.cgi\"><input type=submit value=Login></form>";
    const std::string page = MakeAdapterPage();
    // Each case pairs an answer with the reason the error must give.
    const std::pair<std::string, std::string> cases[] = {
        {Answer(login, login.size()), "The adapter's page holds no settings"},
        {Answer("", 0), "The adapter's page holds no settings"},
        {Answer(page.substr(0, 600), page.size()),
         "the adapter's answer ended after 600 of " + std::to_string(page.size()) + " bytes"},
        // Ended by the connection alone: cut inside a tag, or before the form's end.
        {"HTTP/1.0 200 OK\r\n\r\n" + page.substr(0, page.rfind("<input") + 10), "the adapter's answer ended inside a tag"},
        {"HTTP/1.0 200 OK\r\n\r\n" + page.substr(0, page.find("</form>")),
         "the adapter's answer ended before the end of its form"},
    };
    for (const auto& [answer, reason] : cases) {
        // A fresh folder for each case, so Files() at the end sees only this case's work.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        WriteBytes(Folder / "Home.Sipura", "1=old\r\n");
        // Three answers, as many as the runs below: two fetches and one backup.
        TScriptedPeer peer({{{answer}}, {{answer}}, {{answer}}});
        WriteBytes(Folder / "devices", "Lost " + peer.Address() + "\n");
        // Into an entry that exists and into one that doesn't: neither gains anything.
        for (const std::string& name : {"Home", "New"}) {
            TCliResult result = Run({"fetch", peer.Address(), name});
            EXPECT_EQ(result.Status, 1) << reason;
            EXPECT_EQ(result.Err,
                      "dovrani-cli: Unable to get configuration from Sipura at " + peer.Address() + ": " + reason + "\n");
            // No progress line claims a copy.
            EXPECT_EQ(result.Out.find("copied"), std::string::npos);
        }
        // The backup goes into the scratch folder itself, beside Home.Sipura, under the name Lost.
        TCliResult backup = Run({"backup", "--list", "devices", "--dir", "."});
        EXPECT_EQ(backup.Status, 1) << backup.Out;
        EXPECT_NE(backup.Out.find("FAILED  Lost " + peer.Address() + ": Unable to get configuration from Sipura: "
                                  + reason),
                  std::string::npos)
            << backup.Out;
        // The existing entry keeps its content.
        EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), "1=old\r\n");
        // Only the entry and the list remain: no Lost.Sipura, no new entry, no Versions folder.
        EXPECT_EQ(Files(), (std::vector<std::string>{"Home.Sipura", "devices"}));
    }
}

// Every write reads the page first, --yes or not, and posts where the page's
// form posts, resolved against the page's own path.
TEST_F(Cli, SendReadsThePageAndPostsToItsFormsAction)
{
    WriteBytes(Folder / "Home.Sipura", "1=a\r\n");
    // The form's action is relative, so it is resolved against the folder of the page it was read
    // from.
    const std::string page = "<html><BODY vLink=#ffffff><form action=\"bsipura.spa\"><input name=1 value=b></form>";
    const std::string saved = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
    // With no --page the page read is /admin/advanced, whose folder is /admin/; with --page
    // /admin/voice/advanced the folder is /admin/voice/.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "/admin/"},
        {{"--page", "/admin/voice/advanced"}, "/admin/voice/"},
    };
    for (const auto& [options, folder] : cases) {
        // Two answers: the page for the GET and an empty success for the POST.
        TScriptedPeer peer({{{Answer(page, page.size())}}, {{saved}}});
        std::vector<std::string> arguments = {"send", "http://" + peer.Address() + "/", "Home", "--yes", "--no-check"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        TCliResult result = Run(arguments);
        EXPECT_EQ(result.Status, 0) << result.Err;
        const auto received = peer.Received();
        ASSERT_EQ(received.size(), 2u);
        // The page is read first, with HTTP/1.1.
        EXPECT_EQ(received[0].rfind("GET " + folder + "advanced HTTP/1.1\r\n", 0), 0u) << received[0];
        // The write goes to the resolved action, for example /admin/ plus bsipura.spa, using
        // HTTP/1.0.
        EXPECT_EQ(received[1].rfind("POST " + folder + "bsipura.spa HTTP/1.0\r\n", 0), 0u) << received[1];
        // The body ends with the entry's one setting, 1=a.
        EXPECT_EQ(received[1].substr(received[1].size() - 4), "\n1=a");
    }

    // When the page can't be read the write goes where it always went.
    TScriptedPeer peer({{{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}}, {{saved}}});
    EXPECT_EQ(Run({"send", peer.Address(), "Home", "--yes", "--no-check"}).Status, 0);
    ASSERT_EQ(peer.Received().size(), 2u);
    // Without a form, the write goes to /admin/asipura.spa.
    EXPECT_EQ(peer.Received()[1].rfind("POST /admin/asipura.spa HTTP/1.0\r\n", 0), 0u);

    TCliResult secure = Run({"send", "https://" + peer.Address(), "Home", "--yes"});
    EXPECT_EQ(secure.Status, 2);
    EXPECT_NE(secure.Err.find("\"https://\" addresses can't be used"), std::string::npos) << secure.Err;
}

// One round trip through each layout of the simulator: fetch, the preview
// naming the product, a write to the model's own target, a backup from a
// device list whose third column names the page.
TEST_F(Cli, EveryModelOfTheSimulatorRoundTrips)
{
    struct TModel {
        std::string Name, Page, Product;
    };
    // Each model with the page path its settings are on and the product its preview must name.
    const TModel models[] = {
        {"phone", "/admin/advanced", "SPA-3000, software version 3.1.20(GW)"},
        {"two-port", "/admin/advanced", "PAP2T, software version 5.1.5(LS)"},
        {"router", "/admin/voice/advanced", "SPA-2102, software version 3.3.6"},
    };
    for (const auto& model : models) {
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--model", model.Name});
        const std::vector<std::string> page = {"--page", model.Page};
        std::vector<std::string> fetch = {"fetch", simulator.Address(), "Home"};
        fetch.insert(fetch.end(), page.begin(), page.end());
        TCliResult fetched = Run(fetch);
        ASSERT_EQ(fetched.Status, 0) << model.Name << fetched.Err;
        // The fetched entry matches the entry made from the same page path.
        EXPECT_EQ(ReadWholeFile(Folder / "Home.Sipura"), AdapterEntry(simulator.Address(), model.Page));

        TSipura entry;
        entry.LoadFromFile((Folder / "Home.Sipura").string());
        // Each model's page holds more than a hundred settings.
        ASSERT_GT(entry.Values.Count(), 100u) << model.Name;
        auto field = std::find_if(entry.Values.begin(), entry.Values.end(), [](auto& f) { return !f.Options; });
        field->Value = "written to the " + model.Name;
        WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

        std::vector<std::string> send = {"send", simulator.Address(), "Home"};
        send.insert(send.end(), page.begin(), page.end());
        // The preview, answered "n", names the product and exactly one change.
        TCliResult asked = RunCli(DOVRANI_CLI, send, Folder.string(), {}, "n\n");
        EXPECT_NE(asked.Out.find("Adapter: " + model.Product + "\n"), std::string::npos) << asked.Out;
        EXPECT_NE(asked.Out.find("1 setting will change\n"), std::string::npos) << asked.Out;
        send.push_back("--yes");
        TCliResult sent = Run(send);
        EXPECT_EQ(sent.Status, 0) << model.Name << sent.Err;
        EXPECT_EQ(AdapterEntry(simulator.Address(), model.Page), entry.SaveToText()) << model.Name;

        // A list line's third field names the page to read.
        WriteBytes(Folder / "devices", "Listed " + simulator.Address() + " " + model.Page + "\n");
        TCliResult backup = Run({"backup", "--list", "devices", "--dir", "saved"});
        EXPECT_EQ(backup.Status, 0) << backup.Out << backup.Err;
        // The backup reads the written entry back from the model's own page.
        EXPECT_EQ(ReadWholeFile(Folder / "saved" / "Listed.Sipura"), entry.SaveToText());
    }
}

// An address copied from the browser's address bar, its page after it:
// the address plus the page, on the command line, in a list and in
// `adapters add`.
TEST_F(Cli, AnAddressWithItsPageReadsThatPage)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--model", "router"});
    // An address with the page path after it, as a browser's address bar shows it.
    const std::string pasted = simulator.Address() + "/admin/voice/advanced";
    TCliResult fetched = Run({"fetch", pasted, "Voice"});
    ASSERT_EQ(fetched.Status, 0) << fetched.Err;
    EXPECT_EQ(fetched.Out, "Copying Sipura configuration to Voice\nSipura configuration copied to Voice\n");
    const std::string voice = ReadWholeFile(Folder / "Voice.Sipura");
    TSipura entry;
    entry.LoadFromText(voice);
    EXPECT_GT(entry.Values.Count(), 4u);
    EXPECT_EQ(Run({"fetch", "http://" + pasted + "/", "Again", "--page", "/admin/voice/advanced"}).Status, 0);
    EXPECT_EQ(ReadWholeFile(Folder / "Again.Sipura"), voice);

    // A page in the address and a different one after --page is a usage error, and no entry is
    // written.
    TCliResult twoPages = Run({"fetch", pasted, "Other", "--page", "/admin/advanced"});
    EXPECT_EQ(twoPages.Status, 2);
    EXPECT_NE(twoPages.Err.find("give the page once"), std::string::npos) << twoPages.Err;
    EXPECT_FALSE(fs::exists(Folder / "Other.Sipura"));

    // A list line may give the page inside the address too.
    WriteBytes(Folder / "devices", "Listed " + pasted + "\n");
    TCliResult backup = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(backup.Status, 0) << backup.Out << backup.Err;
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "Listed.Sipura"), voice);

    TCliResult added = Run({"adapters", "add", "Desk", "http://" + pasted, "--dir", "saved"});
    EXPECT_EQ(added.Status, 0) << added.Err;
    // adapters add writes the list line with the address and the page split into two fields.
    EXPECT_EQ(ReadWholeFile(Folder / "saved" / "Adapters.list"), "Desk " + simulator.Address() + " /admin/voice/advanced\n");
}

// The router's own page, where the default path leads, holds its network
// settings only, and takes no write.
TEST_F(Cli, RouterWithoutItsVoicePageReadsTheNetworkSettings)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--model", "router"});
    // The note added when the default page is read from the router model.
    const std::string note = "; the telephone settings are at /admin/voice/advanced (--page /admin/voice/advanced "
                             "reads it)";
    TCliResult fetched = Run({"fetch", simulator.Address(), "Net"});
    ASSERT_EQ(fetched.Status, 0);
    // The note follows the copied line on the same line.
    EXPECT_EQ(fetched.Out, "Copying Sipura configuration to Net\nSipura configuration copied to Net" + note + "\n");
    WriteBytes(Folder / "devices", "Router " + simulator.Address() + "\n");
    TCliResult backup = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(backup.Status, 0);
    // The backup line shows the count of settings and the same note.
    EXPECT_NE(backup.Out.find("(4 settings), new" + note + "\n"), std::string::npos) << backup.Out;
    // The voice page itself says nothing of it.
    TCliResult voice = Run({"fetch", simulator.Address(), "Voice", "--page", "/admin/voice/advanced"});
    // The voice page read on purpose gets no note.
    EXPECT_EQ(voice.Out, "Copying Sipura configuration to Voice\nSipura configuration copied to Voice\n");
    TSipura network;
    network.LoadFromFile((Folder / "Net.Sipura").string());
    // The default page of the router holds four settings only.
    EXPECT_EQ(network.Values.Count(), 4u);
    // A write to that page is answered 404 Not Found, so the send ends with status 1.
    TCliResult sent = Run({"send", simulator.Address(), "Net", "--yes"});
    EXPECT_EQ(sent.Status, 1);
    EXPECT_NE(sent.Err.find("answered 404 Not Found"), std::string::npos) << sent.Err;
}

// The adapter's page with `from` replaced by `to` once, served by a
// simulator of its own.
std::string ChangedPage(const std::string& address, const std::string& from, const std::string& to)
{
    // The page is read from the live simulator at its default path.
    TDeviceHttp http;
    std::string page = http.Fetch(address);
    // The first occurrence of from is the one replaced.
    const auto at = page.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return page.replace(at, from.size(), to);
}

// Nothing in `text` that a terminal reads as anything but a character:
// printable ASCII and line breaks only (the command line escapes the rest).
bool OnlyPlainText(const std::string& text)
{
    // Any byte below 0x20 other than a newline, and any byte from 0x7F up, fails; so a tab, a CR,
    // or one byte of a multibyte character all make the text fail.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c >= 0x7F)
            return false;
    return true;
}

TEST_F(Cli, TwoFetchesOfOneEntryAtOnceLoseNothing)
{
    TSimulatorProcess first(DOVRANI_SIMULATOR);
    // A second page that differs from the first by one extra character in a value, so the two
    // entries differ.
    WriteBytes(Folder / "second.html", ChangedPage(first.Address(), "\" maxlength=2047>", "2\" maxlength=2047>"));
    TSimulatorProcess second(DOVRANI_SIMULATOR, {(Folder / "second.html").string()});
    // one and two are the two contents a fetch may leave; start is the hand-made content before
    // them.
    const std::string start = "1=start\r\n", one = AdapterEntry(first.Address()), two = AdapterEntry(second.Address());
    ASSERT_NE(one, two);
    WriteBytes(Folder / "Home.Sipura", start);

    // Eight rounds of two fetches into the same entry at the same moment.
    for (int round = 0; round < 8; ++round) {
        TCliResult a, b;
        // b is written on the other thread and read only after join.
        std::thread other([&] { b = Run({"fetch", second.Address(), "Home"}); });
        a = Run({"fetch", first.Address(), "Home"});
        other.join();
        // Both fetches must succeed despite the race.
        ASSERT_EQ(a.Status, 0) << a.Err;
        ASSERT_EQ(b.Status, 0) << b.Err;
    }
    // Every content the entry held, oldest first: each one replaced by
    // another is kept once, so no two in a row are the same. Two writers
    // keeping the same old content (and losing a page) would show as two.
    std::vector<fs::path> versions;
    // Versions only; kept pages have another extension.
    for (const auto& item : fs::directory_iterator(Folder / "Versions" / "Home.Sipura"))
        if (item.path().extension() == ".Sipura")  // not the kept pages
            versions.push_back(item.path());
    // Version names begin with a time stamp made of digits, as the pattern in
    // VersionsListsAnEntrysVersionsAndTheDeletedEntries shows, so sorting by path puts the oldest
    // first.
    std::sort(versions.begin(), versions.end());
    std::vector<std::string> held;
    for (const auto& version : versions)
        held.push_back(ReadWholeFile(version));
    // The entry's present content closes the history.
    held.push_back(ReadWholeFile(Folder / "Home.Sipura"));
    ASSERT_GE(held.size(), 2u);
    // The first version kept is the content written by hand before any fetch.
    EXPECT_EQ(held.front(), start);
    for (std::size_t i = 1; i < held.size(); ++i) {
        // Every later content is one of the two fetched entries, never a mixture.
        EXPECT_TRUE(held[i] == one || held[i] == two) << i;
        // Two equal neighbours would mean a content was kept twice and another lost.
        EXPECT_NE(held[i], held[i - 1]) << "the same content kept twice in a row at " << i;
    }
}

// A name listed twice: the later line is the bad one, in the text and in
// the JSON lines alike, and the first is backed up.
TEST_F(Cli, BackupSetsAsideTheLaterLineOfANameListedTwice)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    WriteBytes(Folder / "devices", "front " + simulator.Address() + "\n# the back\nback " + simulator.Address()
                                       + "\n\n  front\t" + simulator.Address() + "\nFront " + simulator.Address() + "\n");
    // With --json, result lines go to standard output and the summary to standard error, as the
    // checks below show.
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved", "--json"});
    EXPECT_EQ(result.Status, 1);
    // The later of the two lines is named, along with the line of the first.
    EXPECT_EQ(result.Err.rfind("dovrani-cli: devices:5: the entry front is named on line 1 too: one entry holds one adapter\n", 0),
              0u)
        << result.Err;
    // Three saved, front, back and Front, with the duplicate counted as an unreadable line.
    EXPECT_NE(result.Err.find("Backed up 3 of 3 adapters into saved; 0 changed; 3 new; 1 line unreadable\n"),
              std::string::npos)
        << result.Err;
    // The bad line's text is escaped: the tab becomes \x09, whose backslash is doubled again
    // inside the JSON string.
    EXPECT_EQ(result.Out.rfind("{\"name\":null,\"address\":null,\"state\":\"unreadable\",\"line\":5,\"text\":\"  front\\\\x09"
                               + simulator.Address() + "\",\"error\":\"devices:5: the entry front is named on line 1 too",
                               0),
              0u)
        << result.Out;
    EXPECT_TRUE(fs::exists(Folder / "saved" / "front.Sipura"));
    // Front is saved as its own entry.
    EXPECT_TRUE(fs::exists(Folder / "saved" / "Front.Sipura"));
}

TEST_F(Cli, AnAdaptersOrAListsBytesNeverReachTheTerminalRaw)
{
    // Control and high bytes that no output may pass on as they are.
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\x9b" "2J\xc2\x9d" "0;t\xc2\x9c\xff";
    TSimulatorProcess good(DOVRANI_SIMULATOR);
    // The bytes are inserted into an attribute of the simulator's real page.
    const std::string page = ChangedPage(good.Address(), "size=\"", "size=\"" + hostile);
    // A peer serving that page with its true length.
    TScriptedPeer bad("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);

    // A page the scanner refuses, quoted in the error.
    TCliResult fetch = Run({"fetch", bad.Address(), "Home"});
    // The page is refused with status 4, and the error quotes the bytes escaped.
    EXPECT_EQ(fetch.Status, 4);
    // Each byte outside plain text appears as a backslash, x and two hex digits.
    EXPECT_NE(fetch.Err.find("\\x1b]0;owned\\x07\\x1b[2J\\x9b2J\\xc2\\x9d0;t\\xc2\\x9c\\xff"), std::string::npos)
        << fetch.Err;

    // Entries whose names and values hold them, compared.
    WriteBytes(Folder / "Evil.Sipura", "%1B%5D0%3Bx%07=%1B%5B2J%9B%C2%9B\r\n1=%1B%5D0%3Bt%07\r\n");
    WriteBytes(Folder / "Home.Sipura", "1=plain\r\n");
    TCliResult diff = Run({"diff", "Evil", "Home"});
    EXPECT_EQ(diff.Status, 0) << diff.Err;
    // The differing value is shown escaped in the diff.
    EXPECT_NE(diff.Out.find("\\x1b]0;t\\x07"), std::string::npos) << diff.Out;

    // A list whose names hold them, backed up.
    WriteBytes(Folder / "devices", "ev\x1b]0;x\x07il\xc2\x9b " + good.Address() + "\n");
    TCliResult backup = Run({"backup", "--list", "devices", "--dir", "saved"});
    EXPECT_EQ(backup.Status, 0) << backup.Err;
    // The name appears escaped after "ok", which is padded to eight characters.
    EXPECT_NE(backup.Out.find("ok      ev\\x1b]0;x\\x07il\\xc2\\x9b "), std::string::npos) << backup.Out;

    // Every output of the three runs passes OnlyPlainText.
    for (const TCliResult* result : {&fetch, &diff, &backup}) {
        EXPECT_TRUE(OnlyPlainText(result->Out)) << result->Out;
        EXPECT_TRUE(OnlyPlainText(result->Err)) << result->Err;
    }
}

TEST_F(Cli, ABackupKilledAtAnyMomentLeavesEveryEntryAndVersionWhole)
{
    // A delay in the simulator's answers spreads the backup out over time, so a kill can land in
    // the middle of it.
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--delay", "20"});
    // The content each entry may hold after the kill, besides its old one.
    const std::string adapter = AdapterEntry(simulator.Address());
    constexpr int count = 24;
    std::string list;
    for (int i = 0; i < count; ++i)
        list += "a" + std::to_string(i) + " " + simulator.Address() + "\n";
    WriteBytes(Folder / "devices", list);
    const fs::path saved = Folder / "saved";
    const std::string listPath = (Folder / "devices").string(), savedPath = saved.string();

    // Seeded from random_device, so each run of the test kills at different moments.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 6; ++round) {
        fs::remove_all(saved);
        fs::create_directory(saved);
        // Each entry starts with its own old content, so a version can be matched to its entry.
        for (int i = 0; i < count; ++i)
            WriteBytes(saved / ("a" + std::to_string(i) + ".Sipura"), "n=old" + std::to_string(i) + "\r\n");

        // Spawned directly rather than through RunCli, which waits for the end: the pid is needed
        // to kill the process.
        const char* argv[] = {DOVRANI_CLI, "backup", "--list", listPath.c_str(), "--dir", savedPath.c_str(),
                              "--jobs", "4", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both outputs go to /dev/null: nothing reads them.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // The child gets the test's environment unchanged.
        ASSERT_EQ(posix_spawn(&pid, DOVRANI_CLI, &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // A random wait of 0 to 250 ms, then SIGKILL, which can't be caught, so the command gets
        // no chance to clean up.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 250)(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        for (int i = 0; i < count; ++i) {
            const std::string file = "a" + std::to_string(i) + ".Sipura", old = "n=old" + std::to_string(i) + "\r\n";
            const std::string entry = ReadWholeFile(saved / file);
            // Each entry is either its old content or the adapter's full entry, never a part of
            // either.
            EXPECT_TRUE(entry == old || entry == adapter) << "round " << round << ": " << file;
            // An entry the backup never reached has no versions.
            if (!fs::exists(saved / "Versions" / file))
                continue;
            for (const auto& version : fs::directory_iterator(saved / "Versions" / file)) {
                // Neither a version not yet linked in nor a kept page.
                if (version.path().filename().string()[0] != '.' && version.path().extension() == ".Sipura")
                    EXPECT_EQ(ReadWholeFile(version.path()), old) << "round " << round << ": " << version.path();
            }
        }
    }
}

} // namespace

// An adapter that took a Digest login and then asks for Basic would have the
// password readable on the wire: that needs --allow-basic.
TEST_F(Cli, ALoginGivenForDigestGoesAsBasicOnlyWithAllowBasic)
{
    const std::string page = MakeAdapterPage();
    // A 401 answer carrying the given challenge and an empty body.
    const auto refusal = [](const std::string& challenge) {
        return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge + "\r\nContent-Length: 0\r\n\r\n";
    };
    // The password, in a file with mode 0600.
    WriteBytes(Folder / "password", "Sekrit-9\n");
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        // Three answers in turn: a Digest challenge, a Basic challenge to the Digest login, and
        // the page.
        TScriptedPeer peer({{{refusal("Digest realm=\"spa\", nonce=\"n1\", qop=\"auth\"")}},
                            {{refusal("Basic realm=\"spa\"")}},
                            {{Answer(page, page.size())}}});
        // The password comes from the file, so it is sent only in a login.
        std::vector<std::string> arguments = {"fetch", peer.Address(), "Home", "--password-file", "password"};
        if (allow)
            arguments.push_back("--allow-basic");
        TCliResult result = Run(arguments);
        const auto received = peer.Received();
        // At least the first request and the Digest login must have arrived.
        ASSERT_GE(received.size(), 2u);
        // The second request carries the Digest login.
        EXPECT_NE(received[1].find("Authorization: Digest "), std::string::npos) << received[1];
        if (allow) {
            EXPECT_EQ(result.Status, 0) << result.Err;
            // With --allow-basic, a third request carries the Basic login and the fetch succeeds.
            ASSERT_EQ(received.size(), 3u);
            EXPECT_NE(received[2].find("Authorization: Basic "), std::string::npos) << received[2];
        } else {
            EXPECT_EQ(result.Status, 1);
            // Without it, the fetch stops, names the risk and the flag, and never sends a Basic
            // login.
            EXPECT_NE(result.Err.find("the adapter now asks for a plain-text login (Basic): the password would cross "
                                      "the network readable; give --allow-basic to send it anyway"),
                      std::string::npos)
                << result.Err;
            for (const auto& bytes : received)
                EXPECT_EQ(bytes.find("Authorization: Basic"), std::string::npos) << bytes;
            // No entry is written when the login stops.
            EXPECT_FALSE(fs::exists(Folder / "Home.Sipura"));
        }
        // Removed so the next pass starts with no entry.
        fs::remove(Folder / "Home.Sipura");
    }
}

namespace {

// A write is read back: a setting the adapter ignores is named and ends the
// command with status 1; --no-check skips the check.
TEST_F(Cli, SendChecksTheWriteAndNamesWhatDidNotTake)
{
    // The simulator is told to --ignore setting 29064; the test expects a write of it not to take.
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--ignore", "29064"});
    ASSERT_EQ(Run({"fetch", simulator.Address(), "Home"}).Status, 0);
    TSipura entry;
    entry.LoadFromFile((Folder / "Home.Sipura").string());
    // The name must be in the fetched entry, or the test would prove nothing.
    bool found = false;
    for (auto& field : entry.Values)
        if (field.Name == "29064") {
            field.Value = "never taken";
            found = true;
        }
    ASSERT_TRUE(found);
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());

    // After the write, the read-back finds 29064 unchanged: status 1, and the message gives the
    // count, the entry, the adapter's value and the entry's value.
    TCliResult sent = Run({"send", simulator.Address(), "Home", "--yes"});
    EXPECT_EQ(sent.Status, 1) << sent.Out << sent.Err;
    EXPECT_NE(sent.Err.find("1 of the "), std::string::npos) << sent.Err;
    EXPECT_NE(sent.Err.find(" settings of Home did not take on Sipura at " + simulator.Address()), std::string::npos)
        << sent.Err;
    EXPECT_NE(sent.Err.find("29064): the adapter has \""), std::string::npos) << sent.Err;
    EXPECT_NE(sent.Err.find("the entry \"never taken\""), std::string::npos) << sent.Err;

    // --no-check writes and reports success without the check lines.
    TCliResult unchecked = Run({"send", simulator.Address(), "Home", "--yes", "--no-check"});
    EXPECT_EQ(unchecked.Status, 0) << unchecked.Err;
    EXPECT_EQ(unchecked.Out, "Copying Home to Sipura\nHome copied to Sipura\n");
}

// --yes answers the question only: an entry made for another model is
// refused unless --any-model (or --by-name) says to write it; an entry
// without settings is never written.
TEST_F(Cli, SendRefusesAnotherModelsEntryAndAnEmptyOne)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    const std::string before = AdapterEntry(simulator.Address());
    TSipura adapter;
    adapter.LoadFromText(before);
    TSipura other;
    // Three names the adapter lacks and one it has: 1 of 4 known.
    for (int i = 0; i < 3; ++i)
        other.Values.Add("other-" + std::to_string(i)).Value = "v";
    other.Values.Add(adapter.Values[0].Name).Value = adapter.Values[0].Value;
    WriteBytes(Folder / "Other.Sipura", other.SaveToText());

    // --yes does not get past the model check: status 3, the reason and --any-model are named, and
    // nothing is copied.
    TCliResult refused = Run({"send", simulator.Address(), "Other", "--yes"});
    EXPECT_EQ(refused.Status, 3);
    EXPECT_NE(refused.Err.find("not sent: Other may be for another model: only 1 of its 4 settings are among the "),
              std::string::npos)
        << refused.Err;
    EXPECT_NE(refused.Err.find(simulator.Address()), std::string::npos) << refused.Err;
    EXPECT_NE(refused.Err.find("--any-model"), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Out.find("Copying"), std::string::npos);

    // --any-model lets the same entry be written.
    TCliResult anyModel = Run({"send", simulator.Address(), "Other", "--yes", "--any-model"});
    EXPECT_EQ(anyModel.Status, 0) << anyModel.Err;
    EXPECT_NE(anyModel.Out.find("Other copied to Sipura\n"), std::string::npos);

    // An empty entry is refused even with --any-model, with its own exact message.
    WriteBytes(Folder / "Empty.Sipura", "");
    TCliResult empty = Run({"send", simulator.Address(), "Empty", "--yes", "--any-model"});
    EXPECT_EQ(empty.Status, 3);
    EXPECT_EQ(empty.Err, "dovrani-cli: not sent: Empty holds no settings; fetch it from an adapter first\n");
    // After the write and the refusal, the adapter still holds its entry as before the test, since
    // the entry sent held its own value for the one known name and the three unknown names took no
    // place.
    EXPECT_EQ(AdapterEntry(simulator.Address()), before);
}

// One adapter's configuration never reaches another without a word: the
// MAC address on the entry's kept page, or the address the list names for
// it, is held against the adapter about to take it.
TEST_F(Cli, SendNamesAnEntryReadFromAnotherAdapter)
{
    // Two simulators that differ in the MAC address their pages show.
    TSimulatorProcess front(DOVRANI_SIMULATOR, {"--mac", "000E08AAAAAA"});
    TSimulatorProcess desk(DOVRANI_SIMULATOR, {"--mac", "000E08BBBBBB"});
    // Fetching Front keeps front's page, MAC address included, beside the entry.
    ASSERT_EQ(Run({"fetch", front.Address(), "Front"}).Status, 0);
    const std::string deskBefore = AdapterEntry(desk.Address());

    // Sending Front to desk is refused with status 3, and the message gives both MAC addresses and
    // the flag that allows it.
    TCliResult refused = Run({"send", desk.Address(), "Front", "--yes"});
    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(refused.Err, "dovrani-cli: not sent: Front was read from the adapter with MAC address 000E08AAAAAA, and the "
                           "adapter at " + desk.Address() + " has MAC address 000E08BBBBBB; add --to-another-adapter"
                           " to write it to this adapter all the same\n");
    EXPECT_EQ(AdapterEntry(desk.Address()), deskBefore);

    // On a terminal it is said before the question.
    TCliResult asked = RunCli(DOVRANI_CLI, {"send", desk.Address(), "Front"}, Folder.string(), {}, "n\n");
    EXPECT_EQ(asked.Status, 3);
    EXPECT_NE(asked.Out.find("Another adapter: Front was read from the adapter with MAC address 000E08AAAAAA"),
              std::string::npos)
        << asked.Out;

    // The flag allows the write; --no-check skips the read-back.
    TCliResult allowed = Run({"send", desk.Address(), "Front", "--yes", "--to-another-adapter", "--no-check"});
    EXPECT_EQ(allowed.Status, 0) << allowed.Err;
    // Its own adapter takes it without a word.
    TCliResult own = Run({"send", front.Address(), "Front", "--yes"});
    EXPECT_EQ(own.Status, 0) << own.Err;

    // The list names the entry's adapter: without an address it goes there,
    // and to another address only with the flag.
    WriteBytes(Folder / "Adapters.list", "Front " + front.Address() + "\n");
    // The kept page is removed, so there is no MAC address to compare and only the list ties Front
    // to its adapter.
    fs::remove_all(Folder / "Versions" / "Front.Sipura" / "Entry.page.gz");
    // With only a name, the address is taken from Adapters.list.
    TCliResult listed = Run({"send", "Front", "--yes", "--no-check"});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    // Another address than the one listed is refused with status 3.
    TCliResult elsewhere = Run({"send", desk.Address(), "Front", "--yes"});
    EXPECT_EQ(elsewhere.Status, 3);
    EXPECT_NE(elsewhere.Err.find("Adapters.list names Front at " + front.Address() + ", not at " + desk.Address()),
              std::string::npos)
        << elsewhere.Err;
    // A name not in the list, with no address, is a usage error.
    TCliResult unlisted = Run({"send", "Desk", "--yes"});
    EXPECT_EQ(unlisted.Status, 2);
    EXPECT_NE(unlisted.Err.find("no adapter Desk in Adapters.list"), std::string::npos) << unlisted.Err;
}

// Addresses are checked before anything is sent.
TEST_F(Cli, AnAddressThatCantBeOneIsAUsageError)
{
    // Each address with part of the reason its refusal must give: an octet over 255, three
    // numbers, port 0 and a port over 65535, an underscore in a host name, and a label ending in a
    // hyphen.
    const std::pair<std::string, std::string> cases[] = {
        {"192.168.1.999", "\"192.168.1.999\" is not an IPv4 address: 999 is over 255"},
        {"10.0.0", "\"10.0.0\" is not an IPv4 address: it needs four numbers"},
        {"127.0.0.1:0", "\"0\" is not a port: a port is a number from 1 to 65535"},
        {"127.0.0.1:70000", "\"70000\" is not a port"},
        {"my_adapter", "\"my_adapter\" is not a host name"},
        {"adapter-.local", "a part can't begin or end with a hyphen"},
    };
    for (const auto& [address, reason] : cases) {
        TCliResult result = Run({"fetch", address, "Home"});
        EXPECT_EQ(result.Status, 2) << address;
        EXPECT_NE(result.Err.find(reason), std::string::npos) << result.Err;
    }
}

}  // namespace

namespace {

// versions lists each kept version as diff takes it, with the settings
// changed against the next; --deleted lists the deleted entries.
TEST_F(Cli, DiffOfEntriesAndVersionsNamesSettingsByTheCaptionsOfTheirKeptPages)
{
    // Two pages that differ only in setting 101.
    const std::string before = ProfilePage(100, "sip.old.example", "yes", "F");
    const std::string after = ProfilePage(100, "sip.new.example", "yes", "F");
    TScriptedPeer adapter({{{ModelPageAnswer(before)}}, {{ModelPageAnswer(after)}}}, 0, "127.0.0.2");
    ASSERT_EQ(Run({"fetch", adapter.Address(), "front"}).Status, 0);
    // The second fetch keeps the first content as a version.
    ASSERT_EQ(Run({"fetch", adapter.Address(), "front"}).Status, 0);
    const auto versions = TEntryVersions(Folder.string()).List("front.Sipura");
    ASSERT_EQ(versions.size(), 1u);
    // The version's file name less its 7 characters, the length of ".Sipura", gives the name diff
    // takes after "@".
    const std::string version = "front@" + versions[0].Name.substr(0, versions[0].Name.size() - 7);

    TCliResult diff = Run({"diff", "front", version});
    EXPECT_EQ(diff.Status, 0) << diff.Err;
    // The kept pages give 101 its caption, Proxy; the left side is the newer entry and the right
    // the kept version.
    EXPECT_EQ(diff.Out, "< front\n> " + version + "\nProxy (101)\n  < \"sip.new.example\"\n  > \"sip.old.example\"\n"
                        "1 setting differs (1 changed, 0 only in front, 0 only in " + version + ")\n");
    // An entry without a kept page beside one with: the kept page names both.
    WriteBytes(Folder / "plain.Sipura", "100=F\r\n101=x\r\n102=1|yes=1|no=0\r\n103=.5\r\n");
    EXPECT_NE(Run({"diff", "plain", version}).Out.find("Proxy (101)\n  < \"x\"\n"), std::string::npos);
    // Without any kept page the numbers stand alone; a kept page that can't
    // be read takes nothing from the diff.
    WriteBytes(Folder / "other.Sipura", "100=F\r\n101=y\r\n102=1|yes=1|no=0\r\n103=.5\r\n");
    // With no kept page on either side, the first difference comes right after the two header
    // lines, "< plain\n" and "> other\n", 8 characters each, at offset 16, with no caption.
    EXPECT_EQ(Run({"diff", "plain", "other"}).Out.find("101\n  < \"x\"\n  > \"y\"\n"), 16u);
    // front's kept page becomes bytes that can't be read as gzip.
    WriteBytes(TKeptPages(Folder.string()).CurrentPath("front.Sipura"), "not gzip");
    TCliResult broken = Run({"diff", "plain", "front"});
    EXPECT_EQ(broken.Status, 0) << broken.Err;
    // The unreadable page gives no caption and no failure: the diff still shows 101 by its number.
    EXPECT_NE(broken.Out.find("101\n  < \"x\"\n  > \"sip.new.example\"\n"), std::string::npos) << broken.Out;
}

TEST_F(Cli, VersionsListsAnEntrysVersionsAndTheDeletedEntries)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    // Before any fetch there is nothing to list.
    EXPECT_EQ(Run({"versions", "Home"}).Out, "No versions of Home are kept.\n");
    ASSERT_EQ(Run({"fetch", simulator.Address(), "Home"}).Status, 0);
    TSipura entry;
    entry.LoadFromFile((Folder / "Home.Sipura").string());
    auto field = std::find_if(entry.Values.begin(), entry.Values.end(), [](auto& f) { return !f.Options; });
    field->Value = "changed";
    WriteBytes(Folder / "Home.Sipura", entry.SaveToText());
    // The second fetch keeps the hand-changed content as the one version.
    ASSERT_EQ(Run({"fetch", simulator.Address(), "Home"}).Status, 0);  // keeps the changed one

    TCliResult listed = Run({"versions", "Home"});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    // Its content was written by hand, not read: no history line tells of it.
    const std::regex line("Home@([0-9]{8}T[0-9]{6}Z-[0-9]{4})  [A-Z][a-z]{2} [0-9]{1,2} [A-Z][a-z]{2} [0-9:]{5} "
                          "\xE2\x80\x94 file time  1 setting changed in the next\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_match(listed.Out, found, line)) << listed.Out;
    // The name the list gives works in diff, which shows the changed value.
    TCliResult diff = Run({"diff", "Home@" + found[1].str(), "Home"});
    EXPECT_EQ(diff.Status, 0) << diff.Err;
    EXPECT_NE(diff.Out.find("\"changed\""), std::string::npos) << diff.Out;

    // The JSON form gives the same name and the count of changes.
    TCliResult json = Run({"versions", "Home", "--json"});
    EXPECT_NE(json.Out.find("\"name\": \"Home@" + found[1].str() + "\""), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"changed\": 1}"), std::string::npos) << json.Out;

    // Before anything is deleted, the deleted list is empty.
    EXPECT_EQ(Run({"versions", "--deleted"}).Out, "No deleted entries are kept.\n");
    // Deleting the entry while its versions are kept makes it a deleted entry.
    fs::remove(Folder / "Home.Sipura");
    TCliResult deleted = Run({"versions", "--deleted"});
    // Deleted entries are listed by their version names, marked as deleted.
    EXPECT_EQ(deleted.Out.rfind("Home@", 0), 0u) << deleted.Out;
    EXPECT_NE(deleted.Out.find("  deleted "), std::string::npos) << deleted.Out;
}

}  // namespace
