// dovrani-cli apply against three scripted adapters on loopback addresses of
// their own: two that change (one under other field numbers), one that
// already holds the profile's values; the bytes each of them receives, the
// entries and versions kept, and send NAME@VERSION going back.
#include "CliProcess.h"
#include "ScriptedPeer.h"
#include "ProfilePages.h"
#include "TwoModelPages.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ApplyCli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-apply-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        ReplaceFileContent((Folder / "new.xml").string(), TwoSettingProfile);
    }
    void TearDown() override { fs::remove_all(Folder); }

    TCliResult Run(const std::vector<std::string>& arguments, const std::optional<std::string>& typed = std::nullopt)
    {
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}},
                      typed);
    }
    void List(const std::string& text) { ReplaceFileContent((Folder / "Adapters.list").string(), text); }
    std::string Read(const std::string& file) const { return ReadWholeFile((Folder / file).string()); }
    std::vector<TEntryVersion> Versions(const std::string& name) const
    {
        return TEntryVersions(Folder.string()).List(name + ".Sipura");
    }

    fs::path Folder;
};

TEST_F(ApplyCli, WritesEachAdapterThatChangesOnceAndKeepsBothStates)
{
    TThreeAdapters adapters;
    auto& [frontBefore, frontAfter, backBefore, backAfter, done, front, back, third] = adapters;
    List("front " + front.Address() + "\nback " + back.Address() + "\n# already done\ndone " + third.Address()
         + "\n");
    // What the front entry held before this run becomes a version too.
    ReplaceFileContent((Folder / "front.Sipura").string(), "100=older\r\n");

    TCliResult applied = Run({"apply", "new.xml", "--jobs", "2"}, "y\n");
    EXPECT_EQ(applied.Status, 0) << applied.Err;
    EXPECT_NE(applied.Out.find("front: Proxy_1_: sip.old.example -> sip.new.example\n"
                               "front: Line_Enable_1_: yes -> no\n"
                               "back: Proxy_1_: sip.old.example -> sip.new.example\n"
                               "back: Line_Enable_1_: already as asked\n"
                               "done: Proxy_1_: already as asked\n"
                               "done: Line_Enable_1_: already as asked\n"),
              std::string::npos)
        << applied.Out;
    EXPECT_NE(applied.Err.find("Write these changes to 2 adapters"), std::string::npos) << applied.Err;
    EXPECT_NE(applied.Out.find("front: changed 2 settings; before: front@"), std::string::npos) << applied.Out;
    EXPECT_NE(applied.Out.find("back: changed 1 setting; before: back@"), std::string::npos) << applied.Out;
    EXPECT_NE(applied.Out.find("done: unchanged\n"), std::string::npos) << applied.Out;
    EXPECT_NE(applied.Out.find("Changed 2 of 3 adapters; 1 unchanged; 0 failed\n"), std::string::npos)
        << applied.Out;

    // One POST each, of the adapter's own fields with the settings set, to
    // where its form posts; nothing but the read to the third.
    ASSERT_EQ(front.Received().size(), 3u);
    EXPECT_EQ(front.Received()[1].rfind("POST /admin/apply.spa HTTP/1.0\r\n", 0), 0u) << front.Received()[1];
    EXPECT_EQ(RequestBody(front.Received()[1]), "100=Front&101=sip.new.example&102=0&103=.5");
    ASSERT_EQ(back.Received().size(), 3u);
    EXPECT_EQ(RequestBody(back.Received()[1]), "700=Back&701=sip.new.example&702=0&703=.5");
    ASSERT_EQ(third.Received().size(), 1u);
    EXPECT_EQ(third.Received()[0].rfind("GET ", 0), 0u);

    // The entries hold the pages read back, their newest versions the
    // states before.
    EXPECT_EQ(Read("front.Sipura"), EntryOfPage(frontAfter));
    auto versions = Versions("front");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(TEntryVersions(Folder.string()).Read("front.Sipura", versions[0].Name), EntryOfPage(frontBefore));
    EXPECT_EQ(TEntryVersions(Folder.string()).Read("front.Sipura", versions[1].Name), "100=older\r\n");
    EXPECT_EQ(Read("back.Sipura"), EntryOfPage(backAfter));
    EXPECT_EQ(Versions("back").size(), 1u);
    EXPECT_EQ(Read("done.Sipura"), EntryOfPage(done));
    EXPECT_TRUE(Versions("done").empty());

    // The state before goes back with send NAME@VERSION.
    std::string version = versions[0].Name;
    version.resize(version.size() - std::string(".Sipura").size());
    EXPECT_NE(applied.Out.find("before: front@" + version + "\n"), std::string::npos) << applied.Out;
    // The send reads the adapter back and checks the version took.
    TScriptedPeer restore({{{ModelPageAnswer(frontAfter)}}, {{OkAnswer}}, {{ModelPageAnswer(frontBefore)}}}, 0,
                          "127.0.0.2");
    // The scripted peer stands for front at another port than the list's.
    TCliResult sent = Run({"send", restore.Address(), "front@" + version, "--yes", "--to-another-adapter"});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    ASSERT_EQ(restore.Received().size(), 3u);
    EXPECT_EQ(RequestBody(restore.Received()[1]), "100=Front&101=sip.old.example&102=1&103=.5");
    EXPECT_NE(sent.Out.find("All 4 settings took\n"), std::string::npos) << sent.Out;
}

TEST_F(ApplyCli, NothingIsReadOrWrittenWithoutATerminalOrAYes)
{
    TScriptedPeer front(ChangingAdapter(ProfilePage(100, "a", "yes", "F"), ProfilePage(100, "sip.new.example", "no", "F")), 0,
                        "127.0.0.2");
    List("front " + front.Address() + "\n");
    TCliResult refused = Run({"apply", "new.xml"});
    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(refused.Err, "dovrani-cli: not applied: there is no terminal to ask on; add --yes to apply without "
                           "asking\n");
    EXPECT_TRUE(front.Received().empty());

    // Answered no: read and kept, not written.
    refused = Run({"apply", "new.xml"}, "n\n");
    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(front.Received().size(), 1u);
    EXPECT_EQ(Read("front.Sipura"), EntryOfPage(ProfilePage(100, "a", "yes", "F")));

    // Unknown names and unreadable profiles stop everything before a byte is sent.
    EXPECT_EQ(Run({"apply", "new.xml", "nobody", "--yes"}).Status, 2);
    ReplaceFileContent((Folder / "bad.xml").string(), "<flat-profile><Proxy_1_>");
    TCliResult bad = Run({"apply", "bad.xml", "--yes"});
    EXPECT_EQ(bad.Status, 4);
    EXPECT_NE(bad.Err.find("Cannot read the profile"), std::string::npos) << bad.Err;
    EXPECT_EQ(front.Received().size(), 1u);
}

TEST_F(ApplyCli, AnAdapterDownFailsAloneAndKeepsItsEntry)
{
    const std::string before = ProfilePage(100, "sip.old.example", "yes", "F");
    TScriptedPeer front(ChangingAdapter(before, ProfilePage(100, "sip.new.example", "no", "F")), 0, "127.0.0.2");
    List("down 127.0.0.5:" + std::to_string(ClosedPort()) + "\nfront " + front.Address() + "\n");
    ReplaceFileContent((Folder / "down.Sipura").string(), "1=kept\r\n");

    TCliResult applied = Run({"apply", "new.xml", "--yes"});
    EXPECT_EQ(applied.Status, 1) << applied.Out;
    EXPECT_NE(applied.Out.find("down: failed: Unable to get configuration from Sipura: "), std::string::npos)
        << applied.Out;
    EXPECT_NE(applied.Out.find("front: changed 2 settings"), std::string::npos) << applied.Out;
    EXPECT_NE(applied.Out.find("Changed 1 of 2 adapters; 0 unchanged; 1 failed\n"), std::string::npos)
        << applied.Out;
    EXPECT_EQ(front.Received().size(), 3u);
    EXPECT_EQ(Read("down.Sipura"), "1=kept\r\n");
    EXPECT_TRUE(Versions("down").empty());
}

TEST_F(ApplyCli, ALabelNoAdapterOffersWritesNothing)
{
    TScriptedPeer front({{{ModelPageAnswer(ProfilePage(100, "a", "yes", "F"))}}}, 0, "127.0.0.2");
    TScriptedPeer back({{{ModelPageAnswer(ProfilePage(700, "b", "no", "B"))}}}, 0, "127.0.0.3");
    List("front " + front.Address() + "\nback " + back.Address() + "\n");
    ReplaceFileContent((Folder / "maybe.xml").string(),
                       "<flat-profile><Proxy_1_>x</Proxy_1_><Line_Enable_1_>maybe</Line_Enable_1_></flat-profile>");

    TCliResult applied = Run({"apply", "maybe.xml", "--yes"});
    EXPECT_EQ(applied.Status, 1);
    EXPECT_NE(applied.Out.find("front: failed: Line_Enable_1_: \"maybe\" is not one of its choices (\"yes\", "
                               "\"no\")\n"),
              std::string::npos)
        << applied.Out;
    EXPECT_NE(applied.Out.find("Changed 0 of 2 adapters; 0 unchanged; 2 failed\n"), std::string::npos)
        << applied.Out;
    EXPECT_EQ(front.Received().size(), 1u);
    EXPECT_EQ(back.Received().size(), 1u);
}

} // namespace
