// dovrani-cli apply against three scripted adapters on loopback addresses of
// their own: two that change (one under other field numbers), one that
// already holds the profile's values; the bytes each of them receives, the
// entries and versions kept, and send NAME@VERSION going back.
#include "CliProcess.h"
#include "ScriptedPeer.h"
#include "TwoModelPages.h"
#include "config/Sipura.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An adapter's page: the proxy and line choice under field numbers from
// `first` on, so that two models differ only in their numbers.
std::string Page(int first, const std::string& proxy, const std::string& enabled, const std::string& name)
{
    auto field = [&](int offset) { return std::to_string(first + offset); };
    return "<html><body><form action=\"apply.spa\" method=\"POST\">"
           "<div class=\"tab-page\" id=\"Ext 1\"><table>"
           "<tr><td>Display Name:<td><input name=\""
        + field(0) + "\" value=\"" + name + "\"><tr><td>Proxy:<td><input name=\"" + field(1) + "\" value=\"" + proxy
        + "\"><tr><td>Line Enable:<td><select name=\"" + field(2) + "\"><option value=\"1\""
        + (enabled == "yes" ? " selected" : "") + ">yes</option><option value=\"0\""
        + (enabled == "no" ? " selected" : "") + ">no</option></select>"
        + "</table></div><div class=\"tab-page\" id=\"SIP\"><table><tr><td>SIP T1:<td><input name=\"" + field(3)
        + "\" value=\".5\"></table></div></form></body></html>";
}

const std::string Ok = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK";

const char* const Profile = "<flat-profile>\n"
                            "  <Proxy_1_>sip.new.example</Proxy_1_>\n"
                            "  <Line_Enable_1_>no</Line_Enable_1_>\n"
                            "</flat-profile>\n";

// The entry file a page makes, as fetch and backup write it.
std::string EntryOf(const std::string& page)
{
    TSipura config;
    config.Data = page;
    config.ParsePage();
    return config.SaveToText();
}

std::string Body(const std::string& request)
{
    return request.substr(request.find("\r\n\r\n") + 4);
}

class ApplyCli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-apply-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        ReplaceFileContent((Folder / "new.xml").string(), Profile);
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

// A page that changes: read, written, read back with the new values.
std::vector<TScriptedPeer::TConnection> Changes(const std::string& before, const std::string& after)
{
    return {{{ModelPageAnswer(before)}}, {{Ok}}, {{ModelPageAnswer(after)}}};
}

TEST_F(ApplyCli, WritesEachAdapterThatChangesOnceAndKeepsBothStates)
{
    const std::string frontBefore = Page(100, "sip.old.example", "yes", "Front");
    const std::string frontAfter = Page(100, "sip.new.example", "no", "Front");
    const std::string backBefore = Page(700, "sip.old.example", "no", "Back");
    const std::string backAfter = Page(700, "sip.new.example", "no", "Back");
    const std::string done = Page(300, "sip.new.example", "no", "Done");
    TScriptedPeer front(Changes(frontBefore, frontAfter), 0, "127.0.0.2");
    TScriptedPeer back(Changes(backBefore, backAfter), 0, "127.0.0.3");
    TScriptedPeer third({{{ModelPageAnswer(done)}}}, 0, "127.0.0.4");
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
    EXPECT_EQ(Body(front.Received()[1]), "100=Front&101=sip.new.example&102=0&103=.5");
    ASSERT_EQ(back.Received().size(), 3u);
    EXPECT_EQ(Body(back.Received()[1]), "700=Back&701=sip.new.example&702=0&703=.5");
    ASSERT_EQ(third.Received().size(), 1u);
    EXPECT_EQ(third.Received()[0].rfind("GET ", 0), 0u);

    // The entries hold the pages read back, their newest versions the
    // states before.
    EXPECT_EQ(Read("front.Sipura"), EntryOf(frontAfter));
    auto versions = Versions("front");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(TEntryVersions(Folder.string()).Read("front.Sipura", versions[0].Name), EntryOf(frontBefore));
    EXPECT_EQ(TEntryVersions(Folder.string()).Read("front.Sipura", versions[1].Name), "100=older\r\n");
    EXPECT_EQ(Read("back.Sipura"), EntryOf(backAfter));
    EXPECT_EQ(Versions("back").size(), 1u);
    EXPECT_EQ(Read("done.Sipura"), EntryOf(done));
    EXPECT_TRUE(Versions("done").empty());

    // The state before goes back with send NAME@VERSION.
    std::string version = versions[0].Name;
    version.resize(version.size() - std::string(".Sipura").size());
    EXPECT_NE(applied.Out.find("before: front@" + version + "\n"), std::string::npos) << applied.Out;
    // The send reads the adapter back and checks the version took.
    TScriptedPeer restore({{{ModelPageAnswer(frontAfter)}}, {{Ok}}, {{ModelPageAnswer(frontBefore)}}}, 0,
                          "127.0.0.2");
    TCliResult sent = Run({"send", restore.Address(), "front@" + version, "--yes"});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    ASSERT_EQ(restore.Received().size(), 3u);
    EXPECT_EQ(Body(restore.Received()[1]), "100=Front&101=sip.old.example&102=1&103=.5");
    EXPECT_NE(sent.Out.find("All 4 settings took\n"), std::string::npos) << sent.Out;
}

TEST_F(ApplyCli, NothingIsReadOrWrittenWithoutATerminalOrAYes)
{
    TScriptedPeer front(Changes(Page(100, "a", "yes", "F"), Page(100, "sip.new.example", "no", "F")), 0,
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
    EXPECT_EQ(Read("front.Sipura"), EntryOf(Page(100, "a", "yes", "F")));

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
    const std::string before = Page(100, "sip.old.example", "yes", "F");
    TScriptedPeer front(Changes(before, Page(100, "sip.new.example", "no", "F")), 0, "127.0.0.2");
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
    TScriptedPeer front({{{ModelPageAnswer(Page(100, "a", "yes", "F"))}}}, 0, "127.0.0.2");
    TScriptedPeer back({{{ModelPageAnswer(Page(700, "b", "no", "B"))}}}, 0, "127.0.0.3");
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
