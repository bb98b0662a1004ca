// The history from the command line: versions named by moment and by steps
// back, changes since a time with passwords never shown, backup's changes
// and its hooks.
#include "CliProcess.h"
#include "ProfilePages.h"
#include "ScriptedPeer.h"
#include "TwoModelPages.h"
#include "ClosedPort.h"
#include "store/EntryHistory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// A fixture that gives each test an empty folder of its own, made before the test and removed
// after it, in which the CLI runs with DOVRANI_PASSWORD and DOVRANI_USER given as empty strings.
class HistoryCli : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart, and removing first
        // clears whatever an earlier run under the same name left behind.
        Folder = fs::temp_directory_path() / ("dovrani-history-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // In UTC, so that local dates and times are known.
    TCliResult Run(const std::vector<std::string>& arguments)
    {
        // Folder is the CLI's working directory, so relative names in the arguments, such as Home
        // or saved, resolve inside it.
        return RunCli(DOVRANI_CLI, arguments, Folder.string(),
                      {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}, {"TZ", "UTC"}});
    }
    void Write(const fs::path& relative, const std::string& bytes) const
    {
        // Parent directories are made first so that nested names such as
        // Versions/Home.Sipura/History can be written into an empty folder.
        fs::create_directories((Folder / relative).parent_path());
        // Binary mode keeps the \r\n line ends of the entry files exactly as given, and the
        // temporary stream is flushed and closed when the statement ends.
        std::ofstream(Folder / relative, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& relative) const
    {
        // A file that doesn't exist reads as an empty string rather than an error, because the
        // stream that failed to open yields no characters.
        std::ifstream in(Folder / relative, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path Folder;
};

// A page with a proxy and a password, as an adapter shows them.
std::string PasswordPage(const std::string& proxy, const std::string& password)
{
    // Field 101 holds the proxy and field 102 is a password input. Both values are pasted in
    // without escaping, so they must hold no quote.
    return "<html><body><form action=\"apply.spa\" method=\"POST\"><table>"
           "<tr><td>Proxy:<td><input name=\"101\" value=\""
           + proxy + "\"><tr><td>Password:<td><input type=\"password\" name=\"102\" value=\"" + password
           + "\"></table></form></body></html>";
}

// Home held A from the 14th 02:00, B from the 15th 02:00 and holds C since
// the 16th 02:00 (UTC), each read a minute before from 127.0.0.5.
TEST_F(HistoryCli, VersionsAreNamedByStepsBackAndByLocalDateOrMinute)
{
    // The three states differ only in value 1, so any diff between two of them holds at most one
    // change.
    const std::string a = "1=a\r\n", b = "1=b\r\n", c = "1=c\r\n";
    // A version file is named by the moment its state was replaced. A's file carries 15 Dec 02:00,
    // as the --json time for A further down shows.
    const std::string versionA = "20261215T020000Z-0001", versionB = "20261216T020000Z-0001";
    Write("Home.Sipura", c);
    Write("Versions/Home.Sipura/" + versionA + ".Sipura", a);
    Write("Versions/Home.Sipura/" + versionB + ".Sipura", b);
    std::string history;
    const std::string states[] = {a, b, c};
    const std::string before[] = {"", versionA, versionB};
    // There is one record per day. The 14th gives A with no predecessor, the 15th gives B with
    // Before naming A's file and A's hash, and the 16th gives C with Before naming B's file.
    for (int day = 14; day <= 16; ++day) {
        THistoryRecord record;
        // Each record is kept at 02:00 UTC and read one minute earlier; for the 15th that gives
        // kept 2026-12-15T02:00:00Z and read 01:59.
        record.Kept = sys_days(2026y / 12 / day) + 2h;
        record.Read = record.Kept - 1min;
        record.Cause = "backup";
        record.State = ContentHash(states[day - 14]);
        if (day > 14) {
            record.Before = before[day - 14] + ".Sipura";
            record.BeforeState = ContentHash(states[day - 15]);
        }
        record.Address = "127.0.0.5";
        history += FormatRecord(record);
    }
    Write("Versions/Home.Sipura/History", history);

    const struct {
        std::string Asked;
        std::string Holds;  // the entry's value 1 that the name names
    } cases[] = {
        {"latest", "b"},
        {"-1", "b"},
        {"-2", "a"},
        {versionA, "a"},
        {"2026-12-14", "a"},
        {"2026-12-15", "b"},
        {"2026-12-16T01:59", "b"},
        {"2026-12-16T02:00", "c"},
        {"2026-12-17", "c"},
    };
    // A bare date names the state held at the end of that day. So 2026-12-15 gives b, because B
    // took over at 02:00 that day, while 2026-12-16T01:59 still gives b and 02:00 gives c. Both
    // latest and -1 name the newest saved version, B, not the current C.
    for (const auto& named : cases) {
        TCliResult diff = Run({"diff", "Home@" + named.Asked, "Home", "--json"});
        EXPECT_EQ(diff.Status, 0) << named.Asked << diff.Err;
        // When the name resolves to the current state C the diff is empty, so only a zero count is
        // checked. Otherwise the old value must be on the left and c on the right.
        const std::string left = named.Holds == "c" ? "null" : "\"" + named.Holds + "\"";
        if (named.Holds == "c")
            EXPECT_NE(diff.Out.find("\"count\": 0"), std::string::npos) << named.Asked << diff.Out;
        else
            EXPECT_NE(diff.Out.find("\"left\": " + left + ", \"right\": \"c\""), std::string::npos)
                << named.Asked << diff.Out;
    }

    // None of these names a version: -3 goes past the two saved versions, 2026-12-13 lies before
    // the first record, the version name has no file and 2026-02-30 is no date. Each exits 2 and
    // lists what Home has.
    for (const std::string asked : {"-3", "2026-12-13", "20261201T000000Z-0001", "2026-02-30"}) {
        TCliResult unknown = Run({"diff", "Home@" + asked, "Home"});
        EXPECT_EQ(unknown.Status, 2) << asked;
        // The list runs newest first and gives each version by step and by file name, with the
        // read time of the record that kept it (15 Dec 01:59 for B), its cause and its address.
        EXPECT_NE(unknown.Err.find("no such version: Home@" + asked + "; Home has:\n  Home@-1  Home@" + versionB
                                   + "  Tue 15 Dec 01:59 \xE2\x80\x94 backup from 127.0.0.5\n  Home@-2  Home@"
                                   + versionA),
                  std::string::npos)
            << unknown.Err;
    }

    TCliResult listed = Run({"versions", "Home"});
    // Without a step or date, both saved versions are listed newest first; each differs in one
    // setting from the state that followed it.
    EXPECT_EQ(listed.Out, "Home@" + versionB + "  Tue 15 Dec 01:59 \xE2\x80\x94 backup from 127.0.0.5  1 setting changed in the next\n"
                          "Home@" + versionA + "  Mon 14 Dec 01:59 \xE2\x80\x94 backup from 127.0.0.5  1 setting changed in the next\n");
    // A date narrows the list to one version. Its time comes from the file name (15 Dec), while
    // read and kept come from the 14 Dec record, and mac is null because the records hold none.
    TCliResult one = Run({"versions", "Home@2026-12-14", "--json"});
    EXPECT_EQ(one.Out, "[\n  {\"name\": \"Home@" + versionA + "\", \"time\": \"2026-12-15 02:00:00 UTC\", "
                       "\"read\": \"2026-12-14T01:59:00Z\", \"kept\": \"2026-12-14T02:00:00Z\", \"cause\": \"backup\", "
                       "\"address\": \"127.0.0.5\", \"mac\": null, \"changed\": 1}\n]\n");
}

// A backup that finds a changed proxy and password: its JSON, its hooks'
// environment and input, and changes, none showing a password.
TEST_F(HistoryCli, BackupReportsTheChangesToItsHooksAndChangesListsThemPasswordsNeverShown)
{
    // There are two scripted answers: the page with the old proxy and password for the first
    // backup, then the page with the new ones for the second.
    TScriptedPeer adapter({{{ModelPageAnswer(PasswordPage("sip.old.example", "hunter2"))}},
                           {{ModelPageAnswer(PasswordPage("sip.new.example", "swordfish"))}}},
                          0, "127.0.0.2");
    // The list holds one adapter named front, written as a name and an address on one line.
    Write("devices", "front " + adapter.Address() + "\n");
    // The first backup has nothing to compare with, so the entry is new and both changed and
    // changes are null.
    TCliResult first = Run({"backup", "--list", "devices", "--dir", "saved", "--json"});
    ASSERT_EQ(first.Status, 0) << first.Err;
    EXPECT_NE(first.Out.find("\"state\":\"new\",\"changed\":null,\"changes\":null"), std::string::npos) << first.Out;

    // The on-change hook saves its environment and its input. In the on-done command the $ is
    // escaped inside double quotes, so that sh expands DOVRANI_SUMMARY rather than the CLI's own
    // splitting of the command.
    TCliResult second = Run({"backup", "--list", "devices", "--dir", "saved", "--json", "--on-change",
                             "sh -c 'env > change-env.txt; cat > change-in.txt'", "--on-done",
                             "sh -c \"cat > done-in.txt; echo \\$DOVRANI_SUMMARY > done-summary.txt\""});
    ASSERT_EQ(second.Status, 0) << second.Err;
    // The proxy change carries both values, while the password change has old and new set to null
    // and is marked secret.
    EXPECT_NE(second.Out.find("\"state\":\"ok\",\"changed\":2,\"changes\":["
                              "{\"name\":\"101\",\"caption\":\"Proxy\",\"old\":\"sip.old.example\",\"new\":\"sip.new.example\"},"
                              "{\"name\":\"102\",\"caption\":\"Password\",\"old\":null,\"new\":null,\"secret\":true}]"),
              std::string::npos)
        << second.Out;

    const std::string environment = Read("change-env.txt");
    // Only the start of DOVRANI_BEFORE is checked, because the rest of the version name depends on
    // when the test runs.
    for (const std::string& variable : std::vector<std::string>{"DOVRANI_EVENT=change\n", "DOVRANI_NAME=front\n", "DOVRANI_ADDRESS=" + adapter.Address() + "\n",
          "DOVRANI_ENTRY=saved/front.Sipura\n", "DOVRANI_CHANGED=2\n", "DOVRANI_BEFORE=front@2"})
        EXPECT_NE(environment.find(variable), std::string::npos) << variable << environment;
    const std::string input = Read("change-in.txt");
    // The hook's input starts with the entry's name and two spaces, and its first line ends with
    // the cause, the address and the version before.
    EXPECT_EQ(input.rfind("front  ", 0), 0u) << input;
    EXPECT_NE(input.find(" \xE2\x80\x94 backup from " + adapter.Address() + "; before: front@2"), std::string::npos)
        << input;
    // The password line says only that the password changed.
    EXPECT_NE(input.find("\n  Proxy (101): \"sip.old.example\" \xE2\x86\x92 \"sip.new.example\"\n"
                         "  Password (102): changed\n"),
              std::string::npos)
        << input;
    // With one adapter changed, the on-done hook receives the same text as the on-change hook.
    EXPECT_EQ(Read("done-in.txt"), input);
    EXPECT_EQ(Read("done-summary.txt"), "Backed up 1 of 1 adapter into saved; 1 changed\n");

    // changes prints the newest change first, identical to the hook's text, and then the new entry
    // from the first backup, so "front  " appears twice.
    TCliResult changes = Run({"changes", "--dir", "saved"});
    EXPECT_EQ(changes.Status, 0) << changes.Err;
    EXPECT_EQ(changes.Out.substr(0, input.size()), input);
    EXPECT_NE(changes.Out.find("front  "), changes.Out.rfind("front  "));  // and the new entry below it
    TCliResult json = Run({"changes", "front", "--dir", "saved", "--json", "--since", "2026-01-01"});
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(json.Out.find("\"cause\":\"backup\",\"address\":\"" + adapter.Address() + "\""), std::string::npos)
        << json.Out;
    EXPECT_NE(json.Out.find("\"secret\":true"), std::string::npos) << json.Out;
    // --json gives one line per record: two here, the first backup and the change.
    EXPECT_EQ(std::count(json.Out.begin(), json.Out.end(), '\n'), 2) << json.Out;
    // A date after every record gives this message, with the date widened to a full UTC time.
    EXPECT_EQ(Run({"changes", "--dir", "saved", "--since", "2099-01-01"}).Out,
              "No changes since 2099-01-01T00:00:00Z.\n");

    // Neither password appears in any output, error text, hook environment or hook input.
    for (const auto& text : {second.Out, second.Err, environment, input, changes.Out, json.Out})
        for (const std::string secret : {"hunter2", "swordfish"})
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

TEST_F(HistoryCli, AHookThatFailsOrHangsIsReportedAndFailsTheBackupWhichGoesOn)
{
    // This gives an address the fetch fails on, so the failure hook has something to report.
    TClosedPort closed;
    TScriptedPeer adapter({{{ModelPageAnswer(PasswordPage("sip.example", "x"))}}}, 0, "127.0.0.2");
    Write("devices", "dead " + closed.Address() + "\nfront " + adapter.Address() + "\n");
    // The on-done hook sleeps 30 s against a 1 s timeout, so finishing in under 20 s shows the
    // hook was ended rather than waited for.
    const auto start = steady_clock::now();
    TCliResult result = Run({"backup", "--list", "devices", "--dir", "saved", "--on-failure",
                             "sh -c 'echo \"$DOVRANI_EVENT $DOVRANI_NAME: $DOVRANI_ERROR\" > failed.txt; exit 3'",
                             "--on-done", "sh -c 'sleep 30'", "--hook-timeout", "1"});
    EXPECT_LT(steady_clock::now() - start, 20s);
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Out.find("Backed up 1 of 2 adapters into saved; 0 changed; 1 new; 1 failed"), std::string::npos)
        << result.Out;
    // front is still saved, although dead comes first in the list and fails.
    EXPECT_TRUE(fs::exists(Folder / "saved" / "front.Sipura"));
    EXPECT_NE(result.Err.find("dovrani-cli: the --on-failure hook for dead failed: exit status 3\n"), std::string::npos)
        << result.Err;
    EXPECT_NE(result.Err.find("dovrani-cli: the --on-done hook failed: did not end within 1 s and was ended\n"),
              std::string::npos)
        << result.Err;
    // The failure hook's variables carry the event name, the adapter's name and the fetch error.
    EXPECT_EQ(Read("failed.txt").rfind("failure dead: Unable to get configuration from Sipura", 0), 0u)
        << Read("failed.txt");

    // A command line that needs a shell is refused before any adapter is asked.
    for (const std::string command : {"mail -s x me | cat", "echo $HOME", "sh -c 'open"}) {
        // A pipe, an unquoted $ and an unclosed quote each exit 2 before any adapter is fetched,
        // so the other directory is never made.
        TCliResult refused = Run({"backup", "--list", "devices", "--dir", "other", "--on-change", command});
        EXPECT_EQ(refused.Status, 2) << command;
        EXPECT_NE(refused.Err.find("--on-change CMD can't be run: "), std::string::npos) << refused.Err;
        EXPECT_FALSE(fs::exists(Folder / "other"));
    }
}

} // namespace
