// dovrani-cli apply against three scripted adapters on loopback addresses of
// their own: two that change (one under other field numbers), one that
// already holds the profile's values; the bytes each of them receives, the
// entries and versions kept, and send NAME@VERSION going back.
#include "CliProcess.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "ProfilePages.h"
#include "TwoModelPages.h"
#include "compare/SettingNames.h"
#include "device/DeviceHttp.h"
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
    ASSERT_EQ(front.Received().size(), 4u);
    EXPECT_EQ(front.Received()[1].rfind("GET ", 0), 0u) << front.Received()[1];
    EXPECT_EQ(front.Received()[2].rfind("POST /admin/apply.spa HTTP/1.0\r\n", 0), 0u) << front.Received()[2];
    EXPECT_EQ(RequestBody(front.Received()[2]), "100=Front&101=sip.new.example&102=0&103=.5");
    ASSERT_EQ(back.Received().size(), 4u);
    EXPECT_EQ(RequestBody(back.Received()[2]), "700=Back&701=sip.new.example&702=0&703=.5");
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
    // From any working directory, with --dir naming the folder; the scripted
    // peer stands for front at another port than the list's.
    TCliResult sent = RunCli(DOVRANI_CLI, {"send", restore.Address(), "front@" + version, "--yes", "--dir",
                                           Folder.string(), "--to-another-adapter"},
                             fs::temp_directory_path().string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    ASSERT_EQ(restore.Received().size(), 3u);
    EXPECT_EQ(RequestBody(restore.Received()[1]), "100=Front&101=sip.old.example&102=1&103=.5");
    EXPECT_NE(sent.Out.find("All 4 settings took\n"), std::string::npos) << sent.Out;
}

// The simulator's three models, each with its own tabs: a line's settings
// are set on each by their names, the second line's where there is one.
TEST_F(ApplyCli, EachModelOfTheSimulatorTakesTheProfileByItsSettingNames)
{
    TSimulatorProcess phone(DOVRANI_SIMULATOR, {"--model", "phone"});
    TSimulatorProcess twoPort(DOVRANI_SIMULATOR, {"--model", "two-port"});
    TSimulatorProcess router(DOVRANI_SIMULATOR, {"--model", "router"});
    List("phone " + phone.Address() + "\npap " + twoPort.Address() + "\nrouter " + router.Address()
         + " /admin/voice/advanced\n");
    ReplaceFileContent((Folder / "line.xml").string(),
                       "<flat-profile><Proxy_1_>sip.new.example</Proxy_1_><Display_Name_1_>Front desk</Display_Name_1_>"
                       "<Line_Enable_2_>no</Line_Enable_2_><Profile_Rule>http://prov.example.net/$MA.xml</Profile_Rule>"
                       "</flat-profile>");
    const TCliResult applied = Run({"apply", "line.xml", "--yes"});
    EXPECT_EQ(applied.Status, 0) << applied.Out << applied.Err;
    EXPECT_NE(applied.Out.find("phone: Line_Enable_2_: not on this adapter, skipped\n"), std::string::npos)
        << applied.Out;
    EXPECT_NE(applied.Out.find("Changed 3 of 3 adapters; 0 unchanged; 0 failed\n"), std::string::npos)
        << applied.Out;

    const std::tuple<std::string, std::string, std::string> read[] = {
        {"phone", phone.Address(), "/admin/advanced"},
        {"pap", twoPort.Address(), "/admin/advanced"},
        {"router", router.Address(), "/admin/voice/advanced"},
    };
    for (const auto& [name, address, path] : read) {
        TSipura page;
        page.Data = TDeviceHttp().Fetch(address, path);
        page.ParsePage();
        const TFieldsByName byName(ReadPageDetails(page.Data), page.Values);
        const auto value = [&](const std::string& setting) {
            const auto* named = byName.Find(setting);
            return named ? page.Values[named->Field].Value : "(none)";
        };
        EXPECT_EQ(value("Proxy_1_"), "sip.new.example") << name;
        EXPECT_EQ(value("Display_Name_1_"), "Front desk") << name;
        EXPECT_EQ(value("Profile_Rule"), "http://prov.example.net/$MA.xml") << name;
        EXPECT_EQ(value("Line_Enable_2_"), name == "phone" ? "(none)" : "no") << name;
    }
}

TEST_F(ApplyCli, NothingIsReadOrWrittenWithoutATerminalOrAYes)
{
    TScriptedPeer front(ChangingAdapter(ProfilePage(100, "a", "yes", "F"), ProfilePage(100, "sip.new.example", "no", "F")), 0,
                        "127.0.0.2");
    List("front " + front.Address() + "\n");
    TCliResult refused = Run({"apply", "new.xml"});
    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(refused.Err, "dovrani-cli: not applied: there is no terminal to ask on; add --yes to apply without "
                           "asking, or --dry-run to see what it would change\n");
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
    EXPECT_EQ(front.Received().size(), 4u);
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

// Another writer changes the adapter between the preview and the write:
// the write is planned from the adapter as it is then, so that change
// survives, is named, and the version before is the state just before.
TEST_F(ApplyCli, AChangeMadeSinceThePreviewSurvivesTheWrite)
{
    const std::string preview = ProfilePage(100, "sip.old.example", "yes", "Front");
    const std::string meanwhile = ProfilePage(100, "sip.other.example", "yes", "Renamed");
    const std::string after = ProfilePage(100, "sip.new.example", "no", "Renamed");
    TScriptedPeer front(ChangingAdapter(preview, after, meanwhile), 0, "127.0.0.2");
    List("front " + front.Address() + "\n");

    TCliResult applied = Run({"apply", "new.xml"}, "y\n");
    EXPECT_EQ(applied.Status, 0) << applied.Err;
    ASSERT_EQ(front.Received().size(), 4u);
    EXPECT_EQ(RequestBody(front.Received()[2]), "100=Renamed&101=sip.new.example&102=0&103=.5");

    // Only the setting the profile doesn't set is named.
    auto versions = Versions("front");
    ASSERT_EQ(versions.size(), 2u);
    std::string version = versions[0].Name;
    version.resize(version.size() - std::string(".Sipura").size());
    EXPECT_NE(applied.Out.find("front: changed 2 settings; before: front@" + version
                               + "; also changed since the preview: Display_Name_1_\n"),
              std::string::npos)
        << applied.Out;
    EXPECT_EQ(TEntryVersions(Folder.string()).Read("front.Sipura", versions[0].Name), EntryOfPage(meanwhile));
    EXPECT_EQ(TEntryVersions(Folder.string()).Read("front.Sipura", versions[1].Name), EntryOfPage(preview));
    EXPECT_EQ(Read("front.Sipura"), EntryOfPage(after));
}

// A written setting that did not take keeps the entry as it was: the
// "before" version is still the state before, kept for the purpose.
TEST_F(ApplyCli, TheVersionBeforeIsKeptWhenNothingTook)
{
    const std::string page = ProfilePage(100, "sip.old.example", "yes", "Front");
    TScriptedPeer front(ChangingAdapter(page, page), 0, "127.0.0.2");
    List("front " + front.Address() + "\n");
    TCliResult applied = Run({"apply", "new.xml", "--yes"});
    EXPECT_EQ(applied.Status, 1) << applied.Out;
    auto versions = Versions("front");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(TEntryVersions(Folder.string()).Read("front.Sipura", versions[0].Name), EntryOfPage(page));
    std::string version = versions[0].Name;
    version.resize(version.size() - std::string(".Sipura").size());
    EXPECT_NE(applied.Out.find("front: 2 settings did not take (Proxy_1_ is \"sip.old.example\", not "
                               "\"sip.new.example\", Line_Enable_1_ is \"yes\", not \"no\"); before: front@"
                               + version + "\n"),
              std::string::npos)
        << applied.Out;
}

// A profile's setting no adapter has is a mistake: named once with the
// nearest names, nothing written, exit status 2. One that some adapters
// lack is skipped, unless --strict refuses the run.
TEST_F(ApplyCli, ASettingNoAdapterHasStopsTheRunAndStrictRefusesAnySkip)
{
    // An adapter without the SIP tab and its timer.
    std::string noTimer = ProfilePage(700, "b", "no", "B");
    const std::size_t tab = noTimer.find("<div class=\"tab-page\" id=\"SIP\">");
    noTimer.erase(tab, noTimer.find("</div>", tab) + 6 - tab);
    ASSERT_EQ(noTimer.find("SIP T1"), std::string::npos);
    const struct {
        const char* Profile;
        std::vector<std::string> Options;
        int Status;
        std::string Out, Err;
    } cases[] = {
        {"<flat-profile><Proxy_1_>x</Proxy_1_><Prox_1_>y</Prox_1_><Nothing_Like_It>z</Nothing_Like_It>"
         "</flat-profile>",
         {"--yes"}, 2,
         "2 adapters to change; 0 unchanged; 0 failed; 2 settings no adapter has: nothing will be written\n"
         "Prox_1_: no adapter has it; did you mean Proxy_1_?\n"
         "Nothing_Like_It: no adapter has it\n"
         "front: Proxy_1_: a -> x\n"
         "back: Proxy_1_: b -> x\n",
         "dovrani-cli: not applied: no adapter has 2 settings of the profile\n"},
        {"<flat-profile><Proxy_1_>x</Proxy_1_><SIP_T1>.7</SIP_T1></flat-profile>", {"--yes", "--strict"}, 3,
         "2 adapters to change; 0 unchanged; 0 failed\n"
         "front: Proxy_1_: a -> x\n"
         "front: SIP_T1: .5 -> .7\n"
         "back: Proxy_1_: b -> x\n"
         "back: SIP_T1: not on this adapter, skipped\n",
         "dovrani-cli: not applied: --strict, and some adapters lack a setting of the profile\n"},
        // The dry run needs no terminal, and a mistake stops it as well.
        {"<flat-profile><SIP_T2>1</SIP_T2></flat-profile>", {"--dry-run"}, 2,
         "0 adapters to change; 2 unchanged; 0 failed; 1 setting no adapter has: nothing will be written\n"
         "SIP_T2: no adapter has it; did you mean SIP_T1?\n"
         "front: nothing asked\n"
         "back: nothing asked\n",
         "dovrani-cli: not applied: no adapter has 1 setting of the profile\n"},
    };
    for (const auto& c : cases) {
        TScriptedPeer front({{{ModelPageAnswer(ProfilePage(100, "a", "yes", "F"))}}}, 0, "127.0.0.2");
        TScriptedPeer back({{{ModelPageAnswer(noTimer)}}}, 0, "127.0.0.3");
        List("front " + front.Address() + "\nback " + back.Address() + "\n");
        ReplaceFileContent((Folder / "typo.xml").string(), c.Profile);
        std::vector<std::string> arguments = {"apply", "typo.xml"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        TCliResult applied = Run(arguments);
        EXPECT_EQ(applied.Status, c.Status) << c.Profile;
        EXPECT_EQ(applied.Out, c.Out) << c.Profile;
        EXPECT_EQ(applied.Err, c.Err) << c.Profile;
        // Read (and kept), never written.
        EXPECT_EQ(front.Received().size(), 1u) << c.Profile;
        EXPECT_EQ(back.Received().size(), 1u) << c.Profile;
    }
}

// --dry-run reads, keeps and previews, summary first; it writes nothing and
// asks nothing, so it runs without a terminal; an adapter that can't be
// read makes it exit 1.
TEST_F(ApplyCli, ADryRunPreviewsWithoutATerminalAndWritesNothing)
{
    const std::string page = ProfilePage(100, "sip.old.example", "yes", "F");
    TScriptedPeer front({{{ModelPageAnswer(page)}}}, 0, "127.0.0.2");
    List("front " + front.Address() + "\n");
    TCliResult dry = Run({"apply", "new.xml", "--dry-run"});
    EXPECT_EQ(dry.Status, 0) << dry.Err;
    EXPECT_EQ(dry.Out, "1 adapter to change; 0 unchanged; 0 failed\n"
                       "front: Proxy_1_: sip.old.example -> sip.new.example\n"
                       "front: Line_Enable_1_: yes -> no\n");
    EXPECT_EQ(dry.Err, "");
    ASSERT_EQ(front.Received().size(), 1u);
    EXPECT_EQ(front.Received()[0].rfind("GET ", 0), 0u);
    EXPECT_EQ(Read("front.Sipura"), EntryOfPage(page));

    List("down 127.0.0.5:" + std::to_string(ClosedPort()) + "\n");
    TCliResult down = Run({"apply", "new.xml", "--dry-run"});
    EXPECT_EQ(down.Status, 1);
    EXPECT_EQ(down.Out.rfind("0 adapters to change; 0 unchanged; 1 failed\ndown: failed: ", 0), 0u) << down.Out;
}

// A password the page shows masked can be set, not read back: it is said to
// be set, not checked, and never counted among the settings checked.
TEST_F(ApplyCli, AMaskedSettingIsSetNotChecked)
{
    const auto withPassword = [](const std::string& proxy) {
        std::string page = ProfilePage(100, proxy, "no", "F");
        page.insert(page.find("</table></div><div class=\"tab-page\" id=\"SIP\">"),
                    "<tr><td>Password:<td><input type=\"password\" name=\"104\" value=\"*****\">");
        return page;
    };
    TScriptedPeer front(ChangingAdapter(withPassword("sip.old.example"), withPassword("sip.new.example")), 0,
                        "127.0.0.2");
    List("front " + front.Address() + "\n");
    ReplaceFileContent((Folder / "secret.xml").string(),
                       "<flat-profile><Proxy_1_>sip.new.example</Proxy_1_><Password_1_>s3cret</Password_1_>"
                       "</flat-profile>");
    TCliResult applied = Run({"apply", "secret.xml", "--yes"});
    EXPECT_EQ(applied.Status, 0) << applied.Out;
    EXPECT_NE(applied.Out.find("front: Password_1_: masked, will be set\n"), std::string::npos) << applied.Out;
    EXPECT_NE(applied.Out.find("front: changed 1 setting; 1 setting set, not checked (masked); before: front@"),
              std::string::npos)
        << applied.Out;
    ASSERT_EQ(front.Received().size(), 4u);
    EXPECT_EQ(RequestBody(front.Received()[2]), "100=F&101=sip.new.example&102=0&104=s3cret&103=.5");

    // send: an entry setting the password.
    std::string entry = EntryOfPage(withPassword("sip.new.example"));
    entry.replace(entry.find("104=*****"), 9, "104=s3cret");
    ReplaceFileContent((Folder / "Home.Sipura").string(), entry);
    TScriptedPeer adapter({{{ModelPageAnswer(withPassword("sip.old.example"))}},
                           {{OkAnswer}},
                           {{ModelPageAnswer(withPassword("sip.new.example"))}}},
                          0, "127.0.0.3");
    TCliResult sent = Run({"send", adapter.Address(), "Home", "--yes"});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    EXPECT_NE(sent.Out.find("All 4 settings took; 1 setting set, not checked (masked)\n"), std::string::npos)
        << sent.Out;
}

// A value the adapter reads back holding a line break is shown with it
// escaped: it can't make a line of its own in the check's message.
TEST_F(ApplyCli, ALineBreakFromTheAdapterNeverMakesALineOfItsOwn)
{
    const std::string before = ProfilePage(100, "sip.old.example", "yes", "F");
    ReplaceFileContent((Folder / "Home.Sipura").string(), EntryOfPage(ProfilePage(100, "sip.new.example", "yes", "F")));
    TScriptedPeer adapter({{{ModelPageAnswer(before)}},
                           {{OkAnswer}},
                           {{ModelPageAnswer(ProfilePage(100, "x\nAll 4 settings took", "yes", "F"))}}},
                          0, "127.0.0.2");
    TCliResult sent = Run({"send", adapter.Address(), "Home", "--yes"});
    EXPECT_EQ(sent.Status, 1) << sent.Out;
    EXPECT_NE(sent.Err.find("the adapter has \"x\\nAll 4 settings took\", the entry \"sip.new.example\""),
              std::string::npos)
        << sent.Err;
    EXPECT_EQ(sent.Err.find("\nAll 4"), std::string::npos) << sent.Err;
}

} // namespace
