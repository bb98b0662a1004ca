// The entry commands: creating an entry from the device, refreshing it,
// writing it to the device and deleting it. The device is a scripted peer on
// 127.0.0.1 (or the device simulator run as a process); what is checked is
// what a user and the device see: the list's rows, the bytes of the entry
// files, the status line, the cursor, the boxes shown and the bytes the
// device received.
#include "BoxScript.h"
#include "ScriptedPeer.h"
#include "SettingsCount.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"
#include "WithoutPrivilege.h"
#include "device/DeviceHttp.h"
#include "git/HistoryRepository.h"
#include "platform/ExchangeRunner.h"

#include <QPushButton>
#include <QThreadPool>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <system_error>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A small page of the adapter's shape and the entry file it gives.
const std::string Page =
    "<html><head><title>Sipura</title></head><body><form method=\"post\" action=\"/admin/asipura.spa\">"
    "<input type=\"text\" name=\"46\" value=\"hello world\">"
    "<select name=\"12\"><option value=\"1\" selected>Yes</option><option value=\"0\">No</option></select>"
    "<input type=\"submit\" value=\"Save\"></form></body></html>";
const std::string PageEntry = "46=hello+world\r\n12=Yes|Yes=1|No=0\r\n";
const std::string PageBody = "46=hello+world&12=1";

const std::string OldEntry = "7=old+value\r\n";

std::string Answer(const std::string& status, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

std::string PageAnswer(const std::string& page = Page)
{
    return Answer("200 OK", page);
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

using TRows = std::vector<std::pair<std::string, std::string>>;  // name, file

class EntryCommands : public WindowFixture {
protected:
    // Every name in the working directory with its bytes ("<dir>" for a
    // directory), to show that nothing else was made, changed or removed.
    // A kept version is named by its place among its entry's versions,
    // oldest first ("Versions/Home.Sipura/#1"), as its name holds the time.
    // The pages kept with entries and versions (".page.gz", tested on their
    // own) are left out, with the folders that hold nothing else.
    std::map<std::string, std::string> Directory() const
    {
        std::map<std::string, std::string> found;
        std::map<std::string, std::vector<fs::path>> versions;  // by entry folder
        for (const auto& item : fs::recursive_directory_iterator(WorkDir)) {
            const fs::path name = fs::relative(item.path(), WorkDir);
            // Kept pages and histories are looked at where they matter.
            if (name.native().ends_with(".page.gz") || name.filename() == "History")
                continue;
            if (item.is_directory() && *name.begin() == "Versions")
                versions[name.native()];
            if (!item.is_directory() && *name.begin() == "Versions")
                versions[name.parent_path().native()].push_back(item.path());
            else
                found[name.native()] = item.is_directory() ? "<dir>" : ReadFile(item.path());
        }
        for (auto& [folder, files] : versions) {
            if (folder != "Versions" && files.empty()) {
                found.erase(folder);
                continue;
            }
            std::sort(files.begin(), files.end());
            for (std::size_t i = 0; i < files.size(); ++i)
                found[folder + "/#" + std::to_string(i + 1)] = ReadFile(files[i]);
        }
        if (found.count("Versions") && std::none_of(found.begin(), found.end(), [](const auto& item) {
                return item.first.starts_with("Versions/");
            }))
            found.erase("Versions");
        return found;
    }

    // The same with the versions of `entryFile` added, oldest first.
    static std::map<std::string, std::string> WithVersions(std::map<std::string, std::string> files,
                                                           const std::string& entryFile,
                                                           const std::vector<std::string>& kept)
    {
        files["Versions"] = "<dir>";
        files["Versions/" + entryFile] = "<dir>";
        for (std::size_t i = 0; i < kept.size(); ++i)
            files["Versions/" + entryFile + "/#" + std::to_string(i + 1)] = kept[i];
        return files;
    }

    TRows Rows() const
    {
        TRows rows;
        for (int i = 0; i < Form->EntryCount(); ++i)
            rows.emplace_back(Form->EntryName(i), Form->EntryFile(i));
        return rows;
    }

    // Runs a command as an event handler does: an error reaches the
    // standard error report.
    static void Run(const std::function<void()>& command) { RunHandler(command); }

    void EmptyWorkDir() const
    {
        for (const auto& item : fs::directory_iterator(WorkDir))
            fs::remove_all(item.path());
    }

    static void ExpectCursorRestored() { EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); }
};

std::string Describe(const TBoxRequest& box)
{
    const char* kind = box.Kind == TMsgKind::Confirmation ? "Confirmation"
        : box.Kind == TMsgKind::Warning                  ? "Warning"
                                                         : "Error";
    return std::string(kind) + ": " + box.Text;
}

std::vector<std::string> Shown(const TBoxScript& script)
{
    std::vector<std::string> shown;
    for (const auto& box : script.Boxes)
        shown.push_back(Describe(box));
    return shown;
}

// Main paths ---------------------------------------------------------------

TEST_F(EntryCommands, CreateAsksForANameAndFillsTheNewEntryFromTheDevice)
{
    // (An empty name is refused in the name box: KeyboardWindowTest.)
    for (const std::string name : {"Home", "caf\xE9", "with space", ".hidden"}) {
        SCOPED_TRACE("name \"" + name + "\"");
        EmptyWorkDir();
        WriteFile(WorkDir / "Other.Sipura", OldEntry);
        Start();
        TScriptedPeer device(PageAnswer());
        Form->DeviceAddress = device.Address();
        TBoxScript script;
        script.Names = {name};

        Run([&] { Form->CreateEntry(); });

        ASSERT_EQ(script.Inputs.size(), 1u);
        EXPECT_EQ(script.Inputs[0].Title, "Enter the name for this configuration");
        EXPECT_EQ(script.Inputs[0].Label, "Name");
        EXPECT_EQ(script.Inputs[0].Value, "");
        EXPECT_TRUE(script.Boxes.empty());
        EXPECT_EQ(Rows(), (TRows{{"Other", "Other.Sipura"}, {name, name + ".Sipura"}}));
        EXPECT_EQ(Directory(), (std::map<std::string, std::string>{{"Other.Sipura", OldEntry},
                                                                    {name + ".Sipura", PageEntry}}));
        // Its history tells it was made from the adapter.
        const std::string history = ReadFile(WorkDir / "Versions" / (name + ".Sipura") / "History");
        EXPECT_NE(history.find(" create "), std::string::npos) << history;
        EXPECT_NE(history.find(" " + device.Address() + " "), std::string::npos) << history;
        // The entry can hold passwords: readable by its owner alone.
        struct stat status {};
        ASSERT_EQ(::stat((WorkDir / (name + ".Sipura")).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0077, 0u);
        EXPECT_EQ(Form->StatusText(), "Sipura configuration copied to " + name);
        ExpectCursorRestored();
        ASSERT_EQ(device.Received().size(), 1u);
        EXPECT_TRUE(StartsWith(device.Received()[0], "GET /admin/advanced HTTP/1.1\r\n"));
        Stop();
    }
}

TEST_F(EntryCommands, RefreshAsksAndReplacesTheFileTheRowWasListedWith)
{
    WriteFile(WorkDir / "Office.SIPURA", OldEntry);
    Start();
    TScriptedPeer device(PageAnswer());
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    Run([&] { Form->FetchEntry(0, false); });

    EXPECT_EQ(Shown(script),
              std::vector<std::string>{"Confirmation: Are you sure you want to overwrite your Office configuration"});
    // What the entry held is kept as its version.
    EXPECT_EQ(Directory(), WithVersions({{"Office.SIPURA", PageEntry}}, "Office.SIPURA", {OldEntry}));
    EXPECT_EQ(Rows(), (TRows{{"Office", "Office.SIPURA"}}));
    EXPECT_EQ(Form->StatusText(), "Sipura configuration copied to Office");
    ExpectCursorRestored();
}

// A page without settings, or one cut short, is no configuration: the
// refresh fails as an unreachable adapter does, and the entry keeps its
// content.
TEST_F(EntryCommands, RefreshWithAPageWithoutSettingsOrCutShortKeepsTheEntry)
{
    const std::string answers[] = {
        PageAnswer(""),
        PageAnswer("<html><bodyx><input name=\"46\" value=\"1\"></bodyx></html>"),
        PageAnswer("<html><body><form action=\"login.cgi\"><input type=\"submit\" value=\"Login\"></form>"),
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Page.size()) + "\r\n\r\n" + Page.substr(0, 150),
    };
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer);
        TScriptedPeer device(answer);
        Form->DeviceAddress = device.Address();
        TBoxScript script;
        script.Answers = {TAnswer::Yes, TAnswer::Ok};

        Run([&] { Form->FetchEntry(0, false); });

        EXPECT_EQ(Directory(), (std::map<std::string, std::string>{{"Home.Sipura", OldEntry}}));
        EXPECT_EQ(Shown(script), (std::vector<std::string>{
                                     "Confirmation: Are you sure you want to overwrite your Home configuration",
                                     "Error: Unable to get configuration from Sipura"}));
        EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Home failed");
        ExpectCursorRestored();
    }
}

// The page's path is a setting; a write posts where that page's form posts.
TEST_F(EntryCommands, SendPostsWhereThePagesFormPosts)
{
    WriteFile(WorkDir / "Home.Sipura", PageEntry);
    Start();
    std::string page = Page;
    const std::string action = "action=\"/admin/asipura.spa\"";
    page.replace(page.find(action), action.size(), "action=\"bsipura.spa\"");
    TScriptedPeer device({{{PageAnswer(page)}}, {{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}},
                          {{PageAnswer(page)}}});
    Form->DeviceAddress = device.Address();
    Form->DevicePage = "/admin/voice/advanced";
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    Run([&] { Form->SendEntry(0); });

    ASSERT_EQ(device.Received().size(), 3u);
    EXPECT_TRUE(StartsWith(device.Received()[0], "GET /admin/voice/advanced HTTP/1.1\r\n"));
    EXPECT_TRUE(StartsWith(device.Received()[1], "POST /admin/voice/bsipura.spa HTTP/1.0\r\n")) << device.Received()[1];
    EXPECT_TRUE(StartsWith(device.Received()[2], "GET /admin/voice/advanced HTTP/1.1\r\n"));
    EXPECT_EQ(Form->StatusText(), "All 2 settings took");
}

TEST_F(EntryCommands, SendAsksAndPostsTheEntryToTheDevice)
{
    WriteFile(WorkDir / "Home.SIPURA", PageEntry);
    Start();
    // The adapter's page first, for the preview, then the write, then the
    // page again to check the write.
    TScriptedPeer device(
        {{{PageAnswer()}}, {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"}}, {{PageAnswer()}}});
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    Run([&] { Form->SendEntry(0); });

    EXPECT_EQ(Shown(script), std::vector<std::string>{"Confirmation: Are you sure you want to overwrite your current "
                                                      "Sipura configuration with the Home configuration"});
    EXPECT_EQ(script.Boxes[0].Extras.Informative, "The adapter already has this configuration");
    ASSERT_EQ(device.Received().size(), 3u);
    EXPECT_TRUE(StartsWith(device.Received()[0], "GET /admin/advanced HTTP/1.1\r\n"));
    const std::string request = device.Received()[1];
    EXPECT_TRUE(StartsWith(request, "POST /admin/asipura.spa HTTP/1.0\r\n")) << request;
    EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(PageBody.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), PageBody);
    EXPECT_TRUE(StartsWith(device.Received()[2], "GET /admin/advanced HTTP/1.1\r\n"));
    EXPECT_EQ(Form->StatusText(), "All 2 settings took");
    EXPECT_EQ(ReadFile(WorkDir / "Home.SIPURA"), PageEntry);
    ExpectCursorRestored();
}

// With History.git beside the entries, a command of the window is committed
// (off the window's thread) once its entries are kept.
TEST_F(EntryCommands, ADeleteIsCommittedToTheFoldersHistoryRepository)
{
    if (std::system("git --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is not installed";
    WriteFile(WorkDir / "Home.Sipura", "a=1\r\n");
    WriteFile(WorkDir / "Work.Sipura", "c=3\r\n");
    InitHistory(".", std::nullopt);
    Start();
    const TRows rows = Rows();
    const int home = rows[0].first == "Home" ? 0 : 1;
    TBoxScript script;
    script.Answers = {TAnswer::Yes};
    Run([&] { Form->DeleteEntry(home); });
    QThreadPool::globalInstance()->waitForDone();

    const auto git = [](const std::string& arguments) {
        std::string out;
        FILE* pipe = ::popen(("git --git-dir History.git " + arguments + " 2>&1").c_str(), "r");
        char buffer[1024];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        ::pclose(pipe);
        return out;
    };
    EXPECT_EQ(git("log --format=%s main"), "Delete (window)\nHistory started\n");
    EXPECT_EQ(git("ls-tree --name-only main"), "Work.Sipura\n");
    EXPECT_NE(git("log -1 --format=%b main").find("Home: deleted\n"), std::string::npos);
    EXPECT_EQ(Form->StatusText(), "Home deleted");
}

TEST_F(EntryCommands, DeleteRemovesExactlyTheRowAndItsFile)
{
    // Two files, two rows showing the same name.
    WriteFile(WorkDir / "Home.Sipura", "a=1\r\n");
    WriteFile(WorkDir / "Home.SIPURA", "b=2\r\n");
    WriteFile(WorkDir / "Work.Sipura", "c=3\r\n");
    Start();
    TRows rows = Rows();
    const int doomed = rows[0].first == "Home" ? 0 : 1;
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    Run([&] { Form->DeleteEntry(doomed); });

    EXPECT_EQ(Shown(script), std::vector<std::string>{"Warning: Are you sure you want to delete your Home configuration"});
    EXPECT_FALSE(fs::exists(WorkDir / rows[doomed].second));
    const std::string doomedFile = rows[doomed].second;
    const std::string doomedName = rows[doomed].first;
    rows.erase(rows.begin() + doomed);
    EXPECT_EQ(Rows(), rows);
    // The deleted file's content is kept as its last version.
    EXPECT_EQ(Directory(), WithVersions({{rows[0].second, ReadFile(WorkDir / rows[0].second)},
                                         {rows[1].second, ReadFile(WorkDir / rows[1].second)}},
                                        doomedFile, {doomedFile == "Home.Sipura" ? "a=1\r\n" : "b=2\r\n"}));
    EXPECT_EQ(Form->StatusText(), doomedName + " deleted");

    Run([&] { Form->DeleteEntry(-1); });  // a drag that began off any entry
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(script.Boxes.size(), 1u);
}

// The list may change while the question is open (the folder watch): the
// file asked about is deleted, and its row goes, wherever it stands now.
TEST_F(EntryCommands, DeleteRemovesTheRowOfTheFileAskedAbout)
{
    WriteFile(WorkDir / "A.Sipura", "a=1\r\n");
    WriteFile(WorkDir / "B.Sipura", "b=2\r\n");
    WriteFile(WorkDir / "C.Sipura", "c=3\r\n");
    Start();
    ASSERT_EQ(Rows(), (TRows{{"A", "A.Sipura"}, {"B", "B.Sipura"}, {"C", "C.Sipura"}}));
    std::vector<std::string> asked;
    SetBoxAnswerer([&](const TBoxRequest& box) {
        asked.push_back(box.Text);
        Form->RemoveEntry(0);  // the row above went meanwhile
        return TAnswer::Yes;
    });

    Run([&] { Form->DeleteEntry(1); });
    SetBoxAnswerer({});

    EXPECT_EQ(asked, std::vector<std::string>{"Are you sure you want to delete your B configuration"});
    EXPECT_FALSE(fs::exists(WorkDir / "B.Sipura"));
    EXPECT_EQ(ReadFile(WorkDir / "C.Sipura"), "c=3\r\n");
    EXPECT_EQ(Rows(), (TRows{{"C", "C.Sipura"}}));
    EXPECT_EQ(Form->StatusText(), "B deleted");
}

// A file the list does not show yet is an entry all the same: New from
// Adapter under its name asks before it replaces it, and No keeps it.
TEST_F(EntryCommands, CreatingUnderTheNameOfAnUnlistedFileAsksFirst)
{
    Start();
    WriteFile(WorkDir / "Home.Sipura", OldEntry);  // made after the start: not listed
    for (const TAnswer answer : {TAnswer::No, TAnswer::Yes}) {
        SCOPED_TRACE(answer == TAnswer::Yes ? "yes" : "no");
        TScriptedPeer device(PageAnswer());
        Form->DeviceAddress = device.Address();
        TBoxScript script;
        script.Names = {"Home"};
        script.Answers = {answer};

        Run([&] { Form->CreateEntry(); });

        EXPECT_EQ(Shown(script),
                  std::vector<std::string>{"Confirmation: Are you sure you want to overwrite your Home configuration"});
        EXPECT_EQ(Rows(), (TRows{{"Home", "Home.Sipura"}}));
        if (answer == TAnswer::No) {
            EXPECT_EQ(Directory(), (std::map<std::string, std::string>{{"Home.Sipura", OldEntry}}));
            EXPECT_TRUE(device.Received().empty());
        } else {
            EXPECT_EQ(Directory(), WithVersions({{"Home.Sipura", PageEntry}}, "Home.Sipura", {OldEntry}));
            EXPECT_EQ(Form->StatusText(), "Sipura configuration copied to Home");
        }
    }
}

TEST_F(EntryCommands, DeletingAnEntryWhoseFileIsAlreadyGoneRemovesItsRow)
{
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    fs::remove(WorkDir / "Home.Sipura");
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    Run([&] { Form->DeleteEntry(0); });

    EXPECT_EQ(Form->EntryCount(), 0);
    EXPECT_TRUE(script.Reports().empty());
}

// Against the device simulator: an entry made from the device, changed and
// written back, comes back as changed.
TEST_F(EntryCommands, RoundTripThroughTheSimulator)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    Start();
    Form->DeviceAddress = simulator.Address();
    TBoxScript script;

    script.Names = {"Before"};
    Run([&] { Form->CreateEntry(); });
    const std::string before = ReadFile(WorkDir / "Before.Sipura");
    ASSERT_FALSE(before.empty());

    TSipura changed;
    changed.LoadFromFile("Before.Sipura");
    std::size_t plain = 0;
    for (auto& field : changed.Values)
        if (!field.Options) {
            field.Value = "changed & 100%/" + field.Name;
            ++plain;
        }
    ASSERT_GT(plain, 0u);
    changed.SaveToFile("Before.Sipura");
    const std::string wanted = ReadFile(WorkDir / "Before.Sipura");
    ASSERT_NE(wanted, before);

    script.Answers = {TAnswer::Yes};
    Run([&] { Form->SendEntry(0); });
    // Every setting but the masked passwords is checked after the write;
    // the passwords it set are counted as set, not checked.
    const std::string page = TDeviceHttp().Fetch(simulator.Address());
    EXPECT_EQ(Form->StatusText(), AllSettingsTook(wanted, page) + "; "
                                      + std::to_string(Occurrences(page, "type=\"password\""))
                                      + " settings set, not checked (masked)");

    script.Names = {"After"};
    Run([&] { Form->CreateEntry(); });
    EXPECT_EQ(ReadFile(WorkDir / "After.Sipura"), wanted);
    EXPECT_EQ(Rows(), (TRows{{"Before", "Before.Sipura"}, {"After", "After.Sipura"}}));
    EXPECT_TRUE(script.Boxes.size() == 1 && script.Boxes[0].Kind == TMsgKind::Confirmation);
    EXPECT_TRUE(script.Reports().empty());
    ExpectCursorRestored();
}

// Paths that change nothing -------------------------------------------------

TEST_F(EntryCommands, CancelOrAnythingButYesChangesNothing)
{
    const struct {
        const char* What;
        std::function<void(TMainWindow&)> Command;
        std::deque<std::optional<std::string>> Names;  // answers to the name prompt
        std::deque<TAnswer> Answers;                    // answers to the questions
    } cases[] = {
        {"cancelled name prompt", [](TMainWindow& f) { f.CreateEntry(); }, {std::nullopt}, {}},
        {"No to refresh", [](TMainWindow& f) { f.FetchEntry(0, false); }, {}, {TAnswer::No}},
        {"closed refresh box", [](TMainWindow& f) { f.FetchEntry(0, false); }, {}, {TAnswer::None}},
        {"No to send", [](TMainWindow& f) { f.SendEntry(0); }, {}, {TAnswer::No}},
        {"closed send box", [](TMainWindow& f) { f.SendEntry(0); }, {}, {TAnswer::None}},
        {"No to delete", [](TMainWindow& f) { f.DeleteEntry(0); }, {}, {TAnswer::No}},
        {"closed delete box", [](TMainWindow& f) { f.DeleteEntry(0); }, {}, {TAnswer::None}},
        {"No to refreshing a listed name", [](TMainWindow& f) { f.CreateEntry(); }, {"Home"}, {TAnswer::No}},
    };
    WriteFile(WorkDir / "Home.Sipura", PageEntry);
    Start();
    const auto files = Directory();
    const TRows rows = Rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TScriptedPeer device(PageAnswer());
        Form->DeviceAddress = device.Address();
        TBoxScript script;
        script.Names = c.Names;
        script.Answers = c.Answers;

        Run([&] { c.Command(*Form); });

        EXPECT_EQ(Directory(), files);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Form->StatusText(), "");
        EXPECT_TRUE(script.Reports().empty());
        EXPECT_TRUE(script.Names.empty());
        EXPECT_TRUE(script.Answers.empty());
        ExpectCursorRestored();
        // At most the adapter's page was read, for the preview of a send.
        for (const auto& request : device.Received())
            EXPECT_TRUE(StartsWith(request, "GET /admin/advanced ")) << request;
    }
}

// The write is under way, its request all on the adapter's socket and no
// answer yet: Cancel, or closing the window, ends it there. Nothing more
// reaches the adapter (no check reads it back), the window stays open and
// the status line keeps telling of the write, without an error box.
TEST_F(EntryCommands, CancelOrClosingTheWindowDuringTheWriteEndsIt)
{
    const struct {
        const char* How;
        std::function<void(TMainWindow&)> End;
    } cases[] = {
        {"Cancel", [](TMainWindow& f) { f.Exchanges->CancelButton->click(); }},
        {"closing the window", [](TMainWindow& f) { f.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        WriteFile(WorkDir / "Home.Sipura", PageEntry);
        Start();
        Form->show();
        // The page for the preview; then the write, read and never answered.
        TScriptedPeer device({{{PageAnswer()}}, {{}, false}});
        Form->DeviceAddress = device.Address();
        TBoxScript script;
        script.Answers = {TAnswer::Yes};
        bool ended = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const auto received = device.Received();
            if (!ended && Form->Exchanges->IsRunning() && received.size() == 2
                && received[1].size() >= PageBody.size()
                && received[1].compare(received[1].size() - PageBody.size(), PageBody.size(), PageBody) == 0) {
                ended = true;
                c.End(*Form);
            }
        });
        watch.start();

        Run([&] { Form->SendEntry(0); });

        EXPECT_TRUE(ended);
        const auto received = device.Received();
        ASSERT_EQ(received.size(), 2u);
        EXPECT_TRUE(StartsWith(received[1], "POST /admin/asipura.spa HTTP/1.0\r\n")) << received[1];
        EXPECT_EQ(received[1].substr(received[1].find("\r\n\r\n") + 4), PageBody);
        EXPECT_EQ(script.Boxes.size(), 1u);  // the question only
        EXPECT_EQ(Form->StatusText(), "Writing Home was cancelled: the adapter may have taken it; nothing was checked");
        EXPECT_TRUE(Form->isVisible());
        EXPECT_FALSE(Form->Exchanges->IsRunning());
        EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), PageEntry);
        ExpectCursorRestored();
        Stop();
    }
}

// Failures ------------------------------------------------------------------

TEST_F(EntryCommands, AnUnreachableDeviceIsReportedInItsOwnBox)
{
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    Form->DeviceAddress = "127.0.0.1:" + std::to_string(ClosedPort());

    {
        SCOPED_TRACE("create");
        TBoxScript script;
        script.Names = {"New"};
        Run([&] { Form->CreateEntry(); });
        EXPECT_EQ(Shown(script), std::vector<std::string>{"Error: Unable to get configuration from Sipura"});
        EXPECT_TRUE(script.Reports().empty());
        // The new row goes again with its empty file.
        EXPECT_EQ(Rows(), (TRows{{"Home", "Home.Sipura"}}));
        EXPECT_EQ(Directory(), (std::map<std::string, std::string>{{"Home.Sipura", OldEntry}}));
        EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to New failed");
        // Beneath the text: the address and what failed.
        EXPECT_EQ(script.Boxes[0].Extras.Informative,
                  "Sipura at " + Form->DeviceAddress + ": Connecting to the device: Connection refused");
        ExpectCursorRestored();
    }
    {
        SCOPED_TRACE("refresh");
        TBoxScript script;
        script.Answers = {TAnswer::Yes};
        Run([&] { Form->FetchEntry(0, false); });
        EXPECT_EQ(Shown(script),
                  (std::vector<std::string>{"Confirmation: Are you sure you want to overwrite your Home configuration",
                                            "Error: Unable to get configuration from Sipura"}));
        EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), OldEntry);
        EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Home failed");
        ExpectCursorRestored();
    }
    {
        SCOPED_TRACE("send");
        TBoxScript script;
        script.Answers = {TAnswer::Yes};
        Run([&] { Form->SendEntry(0); });
        EXPECT_EQ(Shown(script), (std::vector<std::string>{"Confirmation: Are you sure you want to overwrite your "
                                                           "current Sipura configuration with the Home configuration",
                                                           "Error: Unable to save configuration to Sipura"}));
        // No page, no preview: the plain question, saying why.
        const std::string why = "Sipura at " + Form->DeviceAddress + ": Connecting to the device: Connection refused";
        EXPECT_EQ(script.Boxes[0].Extras.Informative,
                  "The adapter could not be read, so what will change is not known: " + why);
        EXPECT_EQ(script.Boxes[1].Extras.Informative, why);
        EXPECT_EQ(Form->StatusText(), "Copying Home to Sipura failed");
        ExpectCursorRestored();
    }
}

TEST_F(EntryCommands, ADeviceThatRefusesTheUploadIsReportedInItsOwnBox)
{
    WriteFile(WorkDir / "Home.Sipura", PageEntry);
    Start();
    // The preview's read is refused too: the plain question, then the write.
    const std::string refused = Answer("500 Internal Server Error", "no");
    TScriptedPeer device({{{refused}}, {{refused}}});
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    Run([&] { Form->SendEntry(0); });

    ASSERT_EQ(device.Received().size(), 2u);
    EXPECT_TRUE(StartsWith(device.Received()[1], "POST /admin/asipura.spa "));
    EXPECT_EQ(Describe(script.Boxes.back()), "Error: Unable to save configuration to Sipura");
    EXPECT_EQ(script.Boxes.back().Extras.Informative,
              "Sipura at " + device.Address() + ": /admin/asipura.spa answered 500 Internal Server Error");
    EXPECT_TRUE(script.Reports().empty());
    EXPECT_EQ(Form->StatusText(), "Copying Home to Sipura failed");
    ExpectCursorRestored();
}

// A page the adapter does not have: the box says so beneath its text, and
// the status line says the command failed.
TEST_F(EntryCommands, AMissingPageIsNamedBeneathTheErrorBox)
{
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    TScriptedPeer device(Answer("404 Not Found", "no such page"));
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    Run([&] { Form->FetchEntry(0, false); });

    ASSERT_EQ(script.Boxes.size(), 2u);
    EXPECT_EQ(Describe(script.Boxes[1]), "Error: Unable to get configuration from Sipura");
    EXPECT_EQ(script.Boxes[1].Extras.Informative,
              "Sipura at " + device.Address() + ": /admin/advanced answered 404 Not Found");
    EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), OldEntry);
    EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Home failed");
}

// An entry without settings is not written: it would set nothing and look
// written. The reason says what to do instead.
TEST_F(EntryCommands, AnEntryWithoutSettingsIsNotWritten)
{
    WriteFile(WorkDir / "New.Sipura", "");
    Start();
    TScriptedPeer device(PageAnswer());
    Form->DeviceAddress = device.Address();
    TBoxScript script;

    Run([&] { Form->SendEntry(0); });

    EXPECT_TRUE(device.Received().empty());
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Kind, TMsgKind::Notice);
    EXPECT_EQ(script.Boxes[0].Text,
              "The New configuration holds no settings, so there is nothing to write: copy the adapter's "
              "configuration into it first (drag the adapter onto it, or Refresh from Adapter)");
    EXPECT_EQ(Form->StatusText(), "");
}

// A router's own page holds its network settings only; it links its voice
// page, and the status line says where the telephone settings are.
TEST_F(EntryCommands, ARoutersPageSaysWhereTheTelephoneSettingsAre)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--model", "router"});
    Start();
    Form->DeviceAddress = simulator.Address();
    TBoxScript script;
    script.Names = {"Net"};
    Run([&] { Form->CreateEntry(); });
    EXPECT_EQ(Form->StatusText(), "Sipura configuration copied to Net; the telephone settings are at "
                                  "/admin/voice/advanced (set Page in Options > Configuration)");
    EXPECT_NE(ReadFile(WorkDir / "Net.Sipura"), "");

    Form->DevicePage = "/admin/voice/advanced";
    script.Answers = {TAnswer::Yes};
    Run([&] { Form->FetchEntry(0, false); });
    EXPECT_EQ(Form->StatusText(), "Sipura configuration copied to Net");
}

// A New whose read is cancelled leaves no file and no row behind.
TEST_F(EntryCommands, ACancelledNewLeavesNothingBehind)
{
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    Form->show();
    TScriptedPeer device(std::vector<TScriptedPeer::TConnection>{{{}, false}});  // reads the request, never answers
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Names = {"New"};
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Form->Exchanges->IsRunning() && !device.Received().empty())
            Form->Exchanges->CancelButton->click();
    });
    watch.start();

    Run([&] { Form->CreateEntry(); });

    EXPECT_EQ(device.Received().size(), 1u);
    EXPECT_EQ(Rows(), (TRows{{"Home", "Home.Sipura"}}));
    EXPECT_EQ(Directory(), (std::map<std::string, std::string>{{"Home.Sipura", OldEntry}}));
    EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to New cancelled");
    EXPECT_TRUE(script.Reports().empty());
}

// Errors other than a failed exchange end the command and reach the standard
// error report; the files stay as they were.
TEST_F(EntryCommands, OtherErrorsReachTheStandardErrorReport)
{
    enum TCommand { Refresh, Send };
    const struct {
        const char* What;
        TCommand Command;
        std::string File;    // the entry file's content; none when empty and Missing is set
        bool Missing;        // the file removed behind the program's back
        std::string Page;    // what the device serves
        std::string Report;  // the standard error report
        std::string Status;
    } cases[] = {
        {"page with an option not closed", Refresh, OldEntry, false,
         "<body><select name=\"12\"><option value=\"1\">Yes</select>", "Missing /OPTION tag.",
         "Copying Sipura configuration to Home failed"},
        {"page with a size that is not a number", Refresh, OldEntry, false,
         "<body><input name=\"46\" size=\"ten\" value=\"1\">", "'ten' is not a valid integer value.",
         "Copying Sipura configuration to Home failed"},
        {"file removed", Send, "", true, Page, "Cannot open file Home.Sipura: No such file or directory.",
         "Copying Home to Sipura failed"},
        {"line without =", Send, "46=1\r\nnothing\r\n", false, Page, "Missing \"=\"", "Copying Home to Sipura failed"},
        {"bad escape", Send, "46=%4\r\n", false, Page, "Invalid hex digit.", "Copying Home to Sipura failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(WorkDir / "Home.Sipura", c.File);
        Start();
        if (c.Missing)
            fs::remove(WorkDir / "Home.Sipura");
        const auto files = Directory();
        TScriptedPeer device(PageAnswer(c.Page));
        Form->DeviceAddress = device.Address();
        TBoxScript script;
        script.Answers = {TAnswer::Yes};

        Run([&] {
            if (c.Command == Refresh)
                Form->FetchEntry(0, false);
            else
                Form->SendEntry(0);
        });

        EXPECT_EQ(script.Reports(), std::vector<std::string>{c.Report});
        EXPECT_EQ(script.Boxes.size(), 2u);  // the question and the report
        EXPECT_EQ(Directory(), files);
        EXPECT_EQ(Rows(), (TRows{{"Home", "Home.Sipura"}}));
        EXPECT_EQ(Form->StatusText(), c.Status);
        ExpectCursorRestored();
        // A configuration that could not be read is not sent.
        EXPECT_EQ(device.Received().size(), c.Command == Refresh ? 1u : 0u);
        Stop();
    }
}

// A working directory where no file can be made or removed: a new entry
// can't be created, and a listed one is neither refreshed nor deleted, as no
// version of what it holds can be kept.
// Root writes anyway, so this runs as an ordinary user.
TEST_F(EntryCommands, ReadOnlyWorkingDirectory)
{
    const auto where = RunCurrentTestWithoutPrivilege();
    if (where == TPrivilegeDrop::Unavailable)
        GTEST_SKIP() << NoUserNamespaces;
    if (where == TPrivilegeDrop::RanInChild)
        return;
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    fs::permissions(WorkDir, fs::perms::owner_read | fs::perms::owner_exec);
    TScriptedPeer device({{{PageAnswer()}}, {{PageAnswer()}}});
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Names = {"New"};
    script.Answers = {TAnswer::Yes, TAnswer::Yes};

    Run([&] { Form->CreateEntry(); });
    Run([&] { Form->FetchEntry(0, false); });
    Run([&] { Form->DeleteEntry(0); });

    fs::permissions(WorkDir, fs::perms::owner_all);
    // Refreshing and deleting keep what the entry held as a version first;
    // where that can't be kept, the entry stays as it was.
    const std::string noVersion = "Cannot keep a version of Home.Sipura: cannot create folder Versions ("
        + std::generic_category().message(EACCES) + ")";
    EXPECT_EQ(script.Reports(), (std::vector<std::string>{"Cannot create file New.Sipura: Permission denied.", noVersion, noVersion}));
    EXPECT_EQ(Rows(), (TRows{{"Home", "Home.Sipura"}}));
    EXPECT_EQ(Directory(), (std::map<std::string, std::string>{{"Home.Sipura", OldEntry}}));
    EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Home failed");
    ExpectCursorRestored();
}

// An entry file that can't be created, written or deleted, made so by a
// directory standing where the file would be.
TEST_F(EntryCommands, AnEntryFileThatCantBeWrittenOrDeleted)
{
    fs::create_directory(WorkDir / "Folder.Sipura");  // listed as the entry "Folder"
    Start();
    fs::create_directory(WorkDir / "Later.Sipura");   // made after the start: not listed
    const auto files = Directory();
    TScriptedPeer device({{{PageAnswer()}}, {{PageAnswer()}}});
    Form->DeviceAddress = device.Address();
    TBoxScript script;

    {
        SCOPED_TRACE("create");
        script.Names = {"Later"};
        Run([&] { Form->CreateEntry(); });
        EXPECT_EQ(script.Reports(), std::vector<std::string>{"Cannot create file Later.Sipura: Is a directory."});
        EXPECT_EQ(Rows(), (TRows{{"Folder", "Folder.Sipura"}}));  // no row without a file
        EXPECT_TRUE(device.Received().empty());
        EXPECT_EQ(Form->StatusText(), "");
    }
    {
        SCOPED_TRACE("refresh");
        script.Boxes.clear();
        script.Answers = {TAnswer::Yes};
        Run([&] { Form->FetchEntry(0, false); });
        EXPECT_EQ(script.Reports(), std::vector<std::string>{"Cannot create file Folder.Sipura: Is a directory."});
        EXPECT_EQ(device.Received().size(), 1u);
        EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Folder failed");
        ExpectCursorRestored();
    }
    {
        SCOPED_TRACE("delete");
        script.Boxes.clear();
        script.Answers = {TAnswer::Yes};
        Run([&] { Form->DeleteEntry(0); });
        EXPECT_EQ(script.Reports(), std::vector<std::string>{"Cannot delete file Folder.Sipura: Is a directory."});
        EXPECT_EQ(Rows(), (TRows{{"Folder", "Folder.Sipura"}}));  // the row stays with its file
    }
    EXPECT_EQ(Directory(), files);
}

// Should an open wait on a FIFO after all, this lets it go on after a while,
// so that the test fails instead of hanging.
class TFifoWatchdog {
public:
    explicit TFifoWatchdog(std::vector<fs::path> fifos)
        : Worker([this, fifos = std::move(fifos)] {
              std::unique_lock lock(Lock);
              if (Done.wait_for(lock, std::chrono::seconds(20), [this] { return Stopping; }))
                  return;
              Fired = true;
              for (const auto& fifo : fifos)
                  ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
          })
    {
    }
    ~TFifoWatchdog()
    {
        {
            std::lock_guard lock(Lock);
            Stopping = true;
        }
        Done.notify_one();
        Worker.join();
    }
    bool Fired = false;

private:
    std::mutex Lock;
    std::condition_variable Done;
    bool Stopping = false;
    std::thread Worker;
};

// A FIFO or a device in an entry's place is refused at once, never waited on
// or read without end; a read-only entry file is not replaced. The device's
// page is fetched, but nothing is written.
TEST_F(EntryCommands, EntryFilesThatCantBeUsedAreRefusedAtOnce)
{
    ::mkfifo((WorkDir / "Pipe.Sipura").c_str(), 0600);
    fs::create_symlink("/dev/zero", WorkDir / "Zero.Sipura");
    WriteFile(WorkDir / "Locked.Sipura", OldEntry);
    fs::permissions(WorkDir / "Locked.Sipura", fs::perms::owner_read);
    Start();
    ::mkfifo((WorkDir / "Later.Sipura").c_str(), 0600);  // made after the start: not listed
    TScriptedPeer device({{{PageAnswer()}}, {{PageAnswer()}}, {{PageAnswer()}}});
    Form->DeviceAddress = device.Address();
    TFifoWatchdog watchdog({WorkDir / "Pipe.Sipura", WorkDir / "Later.Sipura"});

    const struct {
        std::string Name;
        std::vector<std::string> Reports;  // of a send, then of a refresh
    } cases[] = {
        {"Pipe", {"Cannot open file Pipe.Sipura: not a regular file.", "Cannot create file Pipe.Sipura: not a regular file."}},
        {"Zero", {"Cannot open file Zero.Sipura: not a regular file.", "Cannot create file Zero.Sipura: not a regular file."}},
        // It is sent: the device refuses nothing here.
        {"Locked", {"Cannot create file Locked.Sipura: Permission denied."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int index = 0;
        while (index < Form->EntryCount() && Form->EntryName(index) != c.Name)
            ++index;
        ASSERT_LT(index, Form->EntryCount());
        TBoxScript script;
        script.Answers = {TAnswer::Yes, TAnswer::Yes};
        if (c.Name != "Locked")
            Run([&] { Form->SendEntry(index); });
        Run([&] { Form->FetchEntry(index, false); });
        EXPECT_EQ(script.Reports(), c.Reports);
        ExpectCursorRestored();
    }
    {
        TBoxScript script;
        script.Names = {"Later"};
        Run([&] { Form->CreateEntry(); });
        EXPECT_EQ(script.Reports(), std::vector<std::string>{"Cannot create file Later.Sipura: not a regular file."});
    }

    EXPECT_FALSE(watchdog.Fired);
    EXPECT_EQ(device.Received().size(), 3u);  // one fetch for each listed entry, no send
    EXPECT_EQ(fs::status(WorkDir / "Pipe.Sipura").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(WorkDir / "Later.Sipura").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(WorkDir / "Zero.Sipura"));
    EXPECT_EQ(ReadFile(WorkDir / "Locked.Sipura"), OldEntry);
    EXPECT_EQ(Form->EntryCount(), 3);
}

// Creating under a name that is listed ---------------------------------------

TEST_F(EntryCommands, CreatingUnderAListedNameRefreshesThatEntry)
{
    const struct {
        const char* What;
        std::string Listed;  // the file at start
        std::string Name;    // the name entered
        std::string Shown;   // the name in the confirmation
        bool Reachable;
        std::string After;   // the listed file's content afterwards
    } cases[] = {
        {"same name, device answers", "Home.Sipura", "Home", "Home", true, PageEntry},
        {"same name, device unreachable", "Home.Sipura", "Home", "Home", false, OldEntry},
        {"same name, other extension case", "Home.SIPURA", "Home", "Home", true, PageEntry},
        // The file the name gives is the listed file of another name.
        {"same file", "a.Sipura.Sipura", "a.Sipura", "a", true, PageEntry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EmptyWorkDir();
        WriteFile(WorkDir / c.Listed, OldEntry);
        Start();
        TScriptedPeer device(PageAnswer());
        Form->DeviceAddress = c.Reachable ? device.Address() : "127.0.0.1:" + std::to_string(ClosedPort());
        TBoxScript script;
        script.Names = {c.Name};
        script.Answers = {TAnswer::Yes};

        Run([&] { Form->CreateEntry(); });

        ASSERT_FALSE(script.Boxes.empty());
        EXPECT_EQ(Describe(script.Boxes[0]),
                  "Confirmation: Are you sure you want to overwrite your " + c.Shown + " configuration");
        EXPECT_EQ(script.Boxes.size(), c.Reachable ? 1u : 2u);
        EXPECT_EQ(Rows().size(), 1u);
        // A replaced file's content is kept as its version.
        const std::map<std::string, std::string> listed{{c.Listed, c.After}};
        EXPECT_EQ(Directory(), c.After == OldEntry ? listed : WithVersions(listed, c.Listed, {OldEntry}));
        EXPECT_EQ(Form->StatusText(), c.Reachable ? "Sipura configuration copied to " + c.Shown
                                                  : "Copying Sipura configuration to " + c.Shown + " failed");
        ExpectCursorRestored();
        Stop();
    }
}

// A name that begins as a writer's temporary files do is refused in the
// name box: the clean-up after a crash must never take an entry for one.
TEST_F(EntryCommands, ANameBeginningAsATemporaryFileIsRefusedInTheNameBox)
{
    Start();
    TBoxScript script;
    script.Names = {".replace-home", ".keep-AbC123", std::nullopt};

    Run([&] { Form->CreateEntry(); });

    ASSERT_EQ(script.Inputs.size(), 3u);
    const std::string refused =
        "A name can't begin with \".replace-\" or \".keep-\": such names are kept for files being written";
    EXPECT_EQ(script.Inputs[1].Refused, refused);
    EXPECT_EQ(script.Inputs[2].Refused, refused);
    EXPECT_EQ(Form->EntryCount(), 0);
    EXPECT_EQ(Directory(), (std::map<std::string, std::string>{}));
}

// A name is a file name in the working directory, never a path.
TEST_F(EntryCommands, ANameThatIsNoFileNameCreatesNothing)
{
    const std::string names[] = {"sub/x", "../x", "/", std::string("a\0b", 3), std::string("\0", 1)};
    const std::string slash = ": a name can't hold \"/\"";
    fs::create_directory(WorkDir / "sub");
    Start();
    const auto files = Directory();
    TScriptedPeer device(PageAnswer());
    Form->DeviceAddress = device.Address();
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        TBoxScript script;
        script.Names = {name};

        Run([&] { Form->CreateEntry(); });

        // The report shows an error's message up to its first NUL byte.
        const bool holdsNul = name.find('\0') != std::string::npos;
        const std::string message = "Cannot create file " + name + ".Sipura" + (holdsNul ? "" : slash);
        EXPECT_EQ(script.Reports(), std::vector<std::string>{ErrorReportText(message.c_str())});
        EXPECT_EQ(Form->EntryCount(), 0);
        EXPECT_EQ(Directory(), files);
        EXPECT_EQ(Form->StatusText(), "");
    }
    EXPECT_FALSE(fs::exists(Root.path().toStdString() + "/x.Sipura"));
    EXPECT_TRUE(device.Received().empty());
}

// A locked adapter: the login box is asked, a refused password asks again,
// and the entry goes both ways; giving up fails the command as an
// unreachable adapter does.
TEST_F(EntryCommands, ALockedAdapterIsAnsweredWithTheLoginTyped)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");  // no keyring here
    const std::string password = "Locked-4-Test";
    for (const std::string auth : {"digest", "basic"}) {
        SCOPED_TRACE(auth);
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--password", password, "--auth", auth});
        Start();
        Form->DeviceAddress = simulator.Address();
        TBoxScript script;

        script.Names = {"Locked"};
        script.Logins = {TLoginAnswer{"admin", "wrong", false}, TLoginAnswer{"admin", password, false}};
        Run([&] { Form->CreateEntry(); });
        ASSERT_EQ(script.LoginRequests.size(), 2u);
        EXPECT_EQ(script.LoginRequests[0].Realm, "spa admin");
        EXPECT_FALSE(script.LoginRequests[0].Refused);
        EXPECT_TRUE(script.LoginRequests[1].Refused);
        EXPECT_FALSE(ReadFile(WorkDir / "Locked.Sipura").empty());
        EXPECT_EQ(Form->StatusText(), "Sipura configuration copied to Locked");

        script.Answers = {TAnswer::Yes};
        Run([&] { Form->SendEntry(0); });
        // The same page as an open adapter's.
        const TSimulatorProcess open(DOVRANI_SIMULATOR);
        EXPECT_EQ(Form->StatusText(),
                  AllSettingsTook(ReadFile(WorkDir / "Locked.Sipura"), TDeviceHttp().Fetch(open.Address())));
        EXPECT_EQ(script.LoginRequests.size(), 2u) << "the login is kept for the run";
        EXPECT_TRUE(script.Reports().empty());
        Stop();
        ExpectSecretsNowhere({password});

        // A new run: the login box is closed, which ends the command
        // without an error box.
        Start();
        Form->DeviceAddress = simulator.Address();
        TBoxScript cancelled;
        cancelled.Answers = {TAnswer::Yes};
        cancelled.Logins = {std::nullopt};
        Run([&] { Form->FetchEntry(0, false); });
        EXPECT_EQ(cancelled.Boxes.size(), 1u);
        EXPECT_EQ(cancelled.LoginRequests.size(), 1u);
        EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Locked cancelled");
        // Refused three times: the error box says the login was refused.
        cancelled.Answers = {TAnswer::Yes};
        cancelled.Logins = {TLoginAnswer{"admin", "wrong", false}, TLoginAnswer{"admin", "wrong", false},
                            TLoginAnswer{"admin", "wrong", false}};
        Run([&] { Form->FetchEntry(0, false); });
        ASSERT_EQ(cancelled.Boxes.size(), 3u);
        EXPECT_EQ(cancelled.Boxes[2].Text, "Unable to get configuration from Sipura");
        EXPECT_EQ(cancelled.Boxes[2].Extras.Informative, "Sipura at " + simulator.Address()
                                                             + ": the login was refused (The device answered with status 401)");
        Stop();
        fs::remove(WorkDir / "Locked.Sipura");
        fs::remove_all(WorkDir / "Versions");
    }
}

}  // namespace

// A keyring slow to answer (an unlock prompt left open) is waited for like
// the exchange: Escape or Cancel ends the wait and the command, as
// cancelled, with no login box after it.
TEST_F(EntryCommands, EscapeOrCancelEndsAKeyringWait)
{
    const struct {
        const char* How;
        std::function<void(TMainWindow&)> End;
    } cases[] = {
        {"Escape", [](TMainWindow& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Cancel", [](TMainWindow& f) { f.Exchanges->CancelButton->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        WriteFile(WorkDir / "Home.Sipura", "1=old\r\n");
        Start();
        Form->show();
        TScriptedPeer device(std::vector<TScriptedPeer::TConnection>{{{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"spa\", nonce=\"n1\", "
                                "qop=\"auth\"\r\nContent-Length: 0\r\n\r\n"}}});
        Form->DeviceAddress = device.Address();
        bool waiting = false;
        Form->Login.Keyring.StartJob = [&](QKeychain::Job*) { waiting = true; };  // never answers
        TBoxScript script;
        script.Answers = {TAnswer::Yes};
        QTimer::singleShot(0, [&] {
            auto* watch = new QTimer(Form.get());
            QObject::connect(watch, &QTimer::timeout, [&, watch] {
                if (waiting) {
                    watch->stop();
                    c.End(*Form);
                }
            });
            watch->start(20);
        });
        const auto started = std::chrono::steady_clock::now();
        Run([&] { Form->FetchEntry(0, false); });

        EXPECT_TRUE(waiting);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "not the keyring's time-out";
        EXPECT_TRUE(script.LoginRequests.empty());
        EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Home cancelled");
        EXPECT_FALSE(Form->Exchanges->IsRunning());
        EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), "1=old\r\n");
        Stop();
    }
}
