// The folder's git repository from the command line: backups committed and
// pushed to a remote on disk, a push that fails caught up by the next, a
// remote that moved on left as it is, a folder brought back from the
// remote, and a commit killed part-way leaving the repository sound. The
// repositories are read with git itself.
#include "CliProcess.h"
#include "ScriptedPeer.h"
#include "TwoModelPages.h"
#include "store/EntryHistory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// environ lets posix_spawn hand the test's own environment to the child, unlike Run, which blanks
// DOVRANI_PASSWORD and DOVRANI_USER.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// A page with a proxy and a password, as an adapter shows them.
std::string AdapterPage(const std::string& proxy, const std::string& password)
{
    // Input 102 is a password field; the commit messages below must report its change without its
    // value.
    return "<html><body><form action=\"apply.spa\" method=\"POST\"><table>"
           "<tr><td>Proxy:<td><input name=\"101\" value=\""
           + proxy + "\"><tr><td>Password:<td><input type=\"password\" name=\"102\" value=\"" + password
           + "\"></table></form></body></html>";
}

// Status stays -1 when git didn't exit normally, for instance when a signal killed it.
struct TGitResult {
    int Status = -1;
    std::string Out;
};

class GitHistoryCli : public testing::Test {
protected:
    void SetUp() override
    {
        // The check goes through the shell, so a git missing from PATH skips every test here.
        if (std::system("git --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "git is not installed";
        Folder = fs::temp_directory_path() / ("dovrani-git-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder / "saved");
        // A bare repository in the folder serves as the remote, reached by its path on disk.
        ASSERT_EQ(Git("init -q --bare remote.git").Status, 0);
    }
    void TearDown() override { fs::remove_all(Folder); }

    TCliResult Run(const std::vector<std::string>& arguments)
    {
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}});
    }
    // git run in the test's folder; its standard output.
    TGitResult Git(const std::string& arguments) const
    {
        // Standard error is merged into Out, so a failing rev-parse returns its error text, and
        // the branch comparisons then compare that text.
        const std::string command = "cd '" + Folder.string() + "' && git " + arguments + " 2>&1";
        TGitResult result;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        // Reads until fread returns 0, at the end of the output or on an error.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.Out.append(buffer, got);
        const int status = ::pclose(pipe);
        // pclose returns a wait status; only a normal exit yields git's exit code.
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    std::string Read(const fs::path& relative) const
    {
        std::ifstream in(Folder / relative, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void Write(const fs::path& relative, const std::string& bytes) const
    {
        std::ofstream(Folder / relative, std::ios::binary) << bytes;
    }
    // rev-parse prints the commit id with a trailing newline; the two branches are compared
    // exactly as printed.
    std::string RemoteBranch() const { return Git("--git-dir remote.git rev-parse main").Out; }
    std::string LocalBranch() const { return Git("--git-dir saved/History.git rev-parse main").Out; }

    // History.git in saved, pushed to remote.git, and an adapter whose
    // proxy and password change between its first and second read.
    void StartWithAdapter(TScriptedPeer& adapter)
    {
        Write("saved/Adapters.list", "front " + adapter.Address() + "\n");
        // init creates saved/History.git with a first commit, "History started", and pushes it to
        // the remote.
        const TCliResult init = Run({"history", "init", "--dir", "saved", "--remote", (Folder / "remote.git").string()});
        ASSERT_EQ(init.Status, 0) << init.Err;
        ASSERT_EQ(RemoteBranch(), LocalBranch());
    }

    fs::path Folder;
};

// Each page becomes the answer to one connection, in the order given, so successive reads of the
// adapter see successive pages.
std::vector<TScriptedPeer::TConnection> Reads(const std::vector<std::string>& pages)
{
    std::vector<TScriptedPeer::TConnection> script;
    for (const auto& page : pages)
        script.push_back({{ModelPageAnswer(page)}});
    return script;
}

TEST_F(GitHistoryCli, BackupsAreCommittedWithTheirChangesAndPushed)
{
    // The first backup reads the old proxy and password, the second the new ones.
    TScriptedPeer adapter(Reads({AdapterPage("sip.old.example", "hunter2"), AdapterPage("sip.new.example", "swordfish")}),
                          0, "127.0.0.6");
    StartWithAdapter(adapter);
    for (const std::string title : {"Backup", "Nightly backup"}) {
        const TCliResult backup = Run({"backup", "--dir", "saved", "--commit-title", title});
        ASSERT_EQ(backup.Status, 0) << backup.Err;
        // A push that succeeds prints nothing on standard error.
        EXPECT_EQ(backup.Err, "");
    }
    // The remote has every commit, each tree the folder as it was.
    EXPECT_EQ(RemoteBranch(), LocalBranch());
    // git log lists the newest first: the two backups, then the init commit.
    EXPECT_EQ(Git("--git-dir remote.git log --format=%s main").Out,
              "Nightly backup: 1 of 1 adapter changed\nBackup: 1 of 1 adapter changed\nHistory started\n");
    // The tree holds the list and the entry, and no Versions folder.
    EXPECT_EQ(Git("--git-dir remote.git ls-tree --name-only main").Out, "Adapters.list\nfront.Sipura\n");
    EXPECT_EQ(Git("--git-dir remote.git show main:front.Sipura").Out, Read("saved/front.Sipura"));
    // main~1 is the first backup, which still held the old proxy.
    EXPECT_NE(Git("--git-dir remote.git show main~1:front.Sipura").Out.find("sip.old.example"), std::string::npos);

    // The message names the adapter, its source and the settings changed,
    // the password as changed only; its time is when the state was read.
    const std::string message = Git("--git-dir remote.git log -1 --format=%B main").Out;
    EXPECT_NE(message.find("front: changed, backup from " + adapter.Address() + ", read "), std::string::npos)
        << message;
    EXPECT_NE(message.find("  Proxy (101): \"sip.old.example\" \xE2\x86\x92 \"sip.new.example\"\n"
                           "  Password (102): changed\n"),
              std::string::npos)
        << message;
    EXPECT_EQ(Git("--git-dir remote.git log -1 --format=%an main").Out, "Dovrani\n");
    // The entry's History file lists its states; the last one is the state this commit recorded.
    const auto records = ReadHistory((Folder / "saved/Versions/front.Sipura/History").string());
    ASSERT_FALSE(records.empty());
    // %at is the author time in epoch seconds, so the last record's read time must count seconds
    // too and match exactly.
    EXPECT_EQ(Git("--git-dir remote.git log -1 --format=%at main").Out,
              std::to_string(records.back().Read->time_since_epoch().count()) + "\n");
    const std::string all = Git("--git-dir remote.git log --format=%B main").Out;
    // Neither password's value appears anywhere in the history's messages.
    for (const std::string secret : {"hunter2", "swordfish"})
        EXPECT_EQ(all.find(secret), std::string::npos) << all;

    // The log tells the same, of every adapter or of one.
    const TCliResult log = Run({"history", "log", "front", "--dir", "saved"});
    EXPECT_EQ(log.Status, 0) << log.Err;
    EXPECT_NE(log.Out.find("Nightly backup: 1 of 1 adapter changed\n    front: changed"), std::string::npos) << log.Out;
    EXPECT_NE(log.Out.find("      Proxy (101)"), std::string::npos) << log.Out;
    // An unknown entry and a start date after every commit both give empty output.
    EXPECT_EQ(Run({"history", "log", "other", "--dir", "saved"}).Out, "");
    EXPECT_EQ(Run({"history", "log", "--dir", "saved", "--since", "2099-01-01"}).Out, "");
}

TEST_F(GitHistoryCli, AFailedPushIsToldAndTheNextPushCatchesUp)
{
    TScriptedPeer adapter(Reads({AdapterPage("sip.old.example", "x"), AdapterPage("sip.new.example", "x")}), 0,
                          "127.0.0.6");
    StartWithAdapter(adapter);
    fs::rename(Folder / "remote.git", Folder / "away.git");
    const TCliResult backup = Run({"backup", "--dir", "saved"});
    EXPECT_EQ(backup.Status, 0) << backup.Err;  // the entries are kept all the same
    EXPECT_NE(backup.Err.find("Cannot push the history to " + (Folder / "remote.git").string()), std::string::npos)
        << backup.Err;
    // The JSON report counts 0 commits pushed and carries the error; the status is 1.
    const TCliResult failed = Run({"history", "push", "--dir", "saved", "--json"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_NE(failed.Out.find("\"pushed\":0,\"error\":\"Cannot push"), std::string::npos) << failed.Out;

    // Back in place: the next backup's push brings both commits.
    fs::rename(Folder / "away.git", Folder / "remote.git");
    const TCliResult next = Run({"backup", "--dir", "saved"});
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_EQ(next.Err, "");
    EXPECT_EQ(RemoteBranch(), LocalBranch());
    // Three commits: the init and both backups, the first of them pushed late.
    EXPECT_EQ(Git("--git-dir remote.git rev-list --count main").Out, "3\n");
    const TCliResult nothing = Run({"history", "push", "--dir", "saved"});
    EXPECT_EQ(nothing.Status, 0) << nothing.Err;
    // With both branches equal, push has nothing to send.
    EXPECT_NE(nothing.Out.find("Nothing waits"), std::string::npos) << nothing.Out;
}

TEST_F(GitHistoryCli, ARemoteThatMovedOnIsNotOverwritten)
{
    TScriptedPeer adapter(Reads({AdapterPage("sip.old.example", "x")}), 0, "127.0.0.6");
    StartWithAdapter(adapter);
    // Someone else commits to the remote.
    ASSERT_EQ(Git("clone -q -b main remote.git other").Status, 0);
    ASSERT_EQ(Git("-C other -c user.name=x -c user.email=x@example.org commit -q --allow-empty -m theirs").Status, 0);
    ASSERT_EQ(Git("-C other push -q origin HEAD:main").Status, 0);
    const std::string theirs = RemoteBranch();

    // The backup still exits 0 and only warns; the explicit push fails with 1, and the other
    // commit stays on the remote.
    const TCliResult backup = Run({"backup", "--dir", "saved"});
    EXPECT_EQ(backup.Status, 0) << backup.Err;
    EXPECT_NE(backup.Err.find("the remote has moved on"), std::string::npos) << backup.Err;
    const TCliResult push = Run({"history", "push", "--dir", "saved"});
    EXPECT_EQ(push.Status, 1);
    EXPECT_NE(push.Err.find("the remote has moved on"), std::string::npos) << push.Err;
    EXPECT_EQ(RemoteBranch(), theirs);
    EXPECT_EQ(Git("--git-dir remote.git log -1 --format=%s main").Out, "theirs\n");
}

TEST_F(GitHistoryCli, AFolderBroughtBackHasTheSameEntriesAndStates)
{
    TScriptedPeer adapter(Reads({AdapterPage("sip.a.example", "x"), AdapterPage("sip.b.example", "x"),
                                 AdapterPage("sip.c.example", "x")}),
                          0, "127.0.0.6");
    StartWithAdapter(adapter);
    // --no-push keeps the three backup commits local until the explicit push below.
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(Run({"backup", "--dir", "saved", "--no-push"}).Status, 0);
    EXPECT_NE(RemoteBranch(), LocalBranch());  // --no-push
    ASSERT_EQ(Run({"history", "push", "--dir", "saved"}).Status, 0);

    const TCliResult restored = Run({"history", "restore", (Folder / "remote.git").string(), "--dir", "back"});
    ASSERT_EQ(restored.Status, 0) << restored.Err;
    // 4 commits: the init and three backups, which give the one entry its 3 states.
    EXPECT_EQ(restored.Out, "Brought back 1 entry with 3 states from 4 commits into back\n");
    EXPECT_EQ(Read("back/front.Sipura"), Read("saved/front.Sipura"));
    EXPECT_EQ(Read("back/Adapters.list"), Read("saved/Adapters.list"));

    // The same versions, each with its read time, cause and source.
    const auto states = [&](const std::string& folder) {
        std::string told;
        for (const auto& record : ReadHistory((Folder / folder / "Versions/front.Sipura/History").string()))
            told += HistoryTime(*record.Read) + " " + record.Cause + " " + record.Address + " " + record.State + "\n";
        return told;
    };
    EXPECT_EQ(states("back"), states("saved"));
    EXPECT_EQ(fs::directory_iterator(Folder / "back/Versions/front.Sipura") == fs::directory_iterator(), false);
    const auto versions = [&](const std::string& folder) {
        std::size_t count = 0;
        for (const auto& item : fs::directory_iterator(Folder / folder / "Versions/front.Sipura"))
            count += item.path().extension() == ".Sipura";
        return count;
    };
    // 3 states give 2 version files: with proxies a, b and c, front.Sipura holds c and the
    // versions hold a and b.
    EXPECT_EQ(versions("back"), 2u);
    EXPECT_EQ(versions("back"), versions("saved"));
    // Run from inside back; front@-2 names the oldest state, a, which is compared with the current
    // c.
    const TCliResult diff = RunCli(DOVRANI_CLI, {"diff", "front@-2", "front", "--json"}, (Folder / "back").string());
    EXPECT_EQ(diff.Status, 0) << diff.Err;
    EXPECT_NE(diff.Out.find("\"left\": \"sip.a.example\", \"right\": \"sip.c.example\""), std::string::npos) << diff.Out;

    // A folder that holds entries is refused.
    const TCliResult refused = Run({"history", "restore", (Folder / "remote.git").string(), "--dir", "saved"});
    EXPECT_EQ(refused.Status, 4);
    EXPECT_NE(refused.Err.find("holds"), std::string::npos) << refused.Err;
}

// A repository locked by another writer: the command is done and says the
// commit failed; the next command's commit brings the folder in. A lock
// left by a program killed long ago is cleared.
TEST_F(GitHistoryCli, ACommitThatCantBeWrittenIsToldAndMadeUpForByTheNext)
{
    Write("saved/e1.Sipura", "1=a\r\n");
    ASSERT_EQ(Run({"history", "init", "--dir", "saved"}).Status, 0);
    // git holds this file while it updates main, so one already present makes the commit fail.
    const fs::path lock = Folder / "saved/History.git/refs/heads/main.lock";
    Write("saved/History.git/refs/heads/main.lock", "");
    // The rename itself still happens and exits 0; only the commit fails.
    const TCliResult locked = Run({"rename", "e1", "e2", "--dir", "saved"});
    EXPECT_EQ(locked.Status, 0) << locked.Err;
    EXPECT_TRUE(fs::exists(Folder / "saved/e2.Sipura"));
    EXPECT_NE(locked.Err.find("dovrani-cli: Cannot commit the history: "), std::string::npos) << locked.Err;
    EXPECT_NE(locked.Err.find("(the next command's commit brings it in)"), std::string::npos) << locked.Err;
    // main still has only the init's tree, with e1.
    EXPECT_EQ(Git("--git-dir saved/History.git ls-tree --name-only main").Out, "e1.Sipura\n");

    // Backdated by five minutes, the lock counts as left by a dead program, and the next command
    // removes it.
    fs::last_write_time(lock, fs::file_time_type::clock::now() - minutes(5));
    const TCliResult next = Run({"rename", "e2", "e3", "--dir", "saved"});
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_EQ(next.Err, "");
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(Git("--git-dir saved/History.git ls-tree --name-only main").Out, "e3.Sipura\n");
    // e2 was never committed: e1 went and e3 came.
    EXPECT_EQ(Git("--git-dir saved/History.git log -1 --format=%b main").Out, "e1: removed\ne3: new\n\n"
              "Dovrani-State: e3.Sipura " + FormatRecord(ReadHistory((Folder / "saved/Versions/e3.Sipura/History").string()).back()) + "\n");
}

TEST_F(GitHistoryCli, ACommitKilledPartWayLeavesTheRepositorySound)
{
    // There is no remote, and every command uses --no-push, so only local commits happen.
    ASSERT_EQ(Run({"history", "init", "--dir", "saved", "--no-push"}).Status, 0);
    // Many entries, so that a commit takes a while to write.
    for (int i = 0; i < 500; ++i)
        Write("saved/e" + std::to_string(i) + ".Sipura", "1=" + std::to_string(i) + "\r\n2=" + std::string(200, 'x') + "\r\n");
    const std::string cli = DOVRANI_CLI;
    // Delays from 5 to 120 ms land the kill at different points of the rename and its commit.
    for (const int delayMs : {5, 15, 30, 60, 120}) {
        const std::string from = "e" + std::to_string(delayMs), to = "f" + std::to_string(delayMs);
        // Each round renames a different entry, so every run has a change to commit.
        std::vector<std::string> words = {cli, "rename", from, to, "--dir", (Folder / "saved").string(), "--no-push"};
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to /dev/null to keep the CLI's messages out of the test's output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        // The CLI is spawned directly rather than through a shell, so the kill reaches the CLI
        // itself.
        ASSERT_EQ(::posix_spawn(&child, cli.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The sleep picks the moment of the SIGKILL below, which can't be caught, so the CLI does
        // none of its own cleanup.
        std::this_thread::sleep_for(milliseconds(delayMs));
        ::kill(child, SIGKILL);
        // Waiting reaps the child, so fsck runs only once it is gone.
        int status = 0;
        ::waitpid(child, &status, 0);
        // After each kill, a full fsck must pass and main's log must still be readable.
        const TGitResult fsck = Git("--git-dir saved/History.git fsck --full --no-progress");
        EXPECT_EQ(fsck.Status, 0) << delayMs << " ms: " << fsck.Out;
        EXPECT_EQ(Git("--git-dir saved/History.git log --format=%s main").Status, 0) << delayMs;
    }
    // The next command's commit brings in the folder as it is.
    const TCliResult next = Run({"rename", "e1", "g1", "--dir", "saved", "--no-push"});
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_EQ(next.Err, "");
    // g1 is in the tree and e1 is gone, whatever the killed runs left behind.
    EXPECT_EQ(Git("--git-dir saved/History.git show main:g1.Sipura").Status, 0);
    EXPECT_EQ(Git("--git-dir saved/History.git ls-tree --name-only main").Out.find("e1.Sipura"), std::string::npos);
    EXPECT_EQ(Git("--git-dir saved/History.git fsck --full --no-progress").Status, 0);
}

} // namespace
