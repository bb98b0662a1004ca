// dovrani-cli profile, import and send --by-name against scripted peers that
// serve pages of two models: the same settings under field numbers that all
// differ, in another order, and one setting on each side only; and send
// --by-name between two models of the simulator.
#include "CliProcess.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "TwoModelPages.h"
#include "compare/SettingNames.h"
#include "device/DeviceHttp.h"
#include "files/FileReplace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// As in the history tests, each test gets its own emptied folder as the CLI's working directory,
// with DOVRANI_PASSWORD and DOVRANI_USER given as empty strings.
class ProfileCli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-profile-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    TCliResult Run(const std::vector<std::string>& arguments)
    {
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}});
    }
    std::string Read(const std::string& file) const { return ReadWholeFile((Folder / file).string()); }

    fs::path Folder;
};

// fetch keeps the adapter's page gzipped beside the entry's versions. profile then turns the entry
// into flat-profile XML, using the setting names that page gives, in the page's order.
TEST_F(ProfileCli, ExportAndImportBackGiveTheEntryByteForByte)
{
    TScriptedPeer adapter(ModelPageAnswer(ModelA));
    ASSERT_EQ(Run({"fetch", adapter.Address(), "Home"}).Status, 0);
    EXPECT_TRUE(fs::exists(Folder / "Versions/Home.Sipura/Entry.page.gz"));

    TCliResult profile = Run({"profile", "Home"});
    EXPECT_EQ(profile.Status, 0) << profile.Err;
    EXPECT_EQ(profile.Out, "<flat-profile>\n"
                           "  <SIP_T1>.5</SIP_T1>\n"
                           "  <Line_Enable_1_>yes</Line_Enable_1_>\n"
                           "  <Display_Name_1_>Front desk</Display_Name_1_>\n"
                           "  <Only_On_A_1_>a</Only_On_A_1_>\n"
                           "</flat-profile>\n");
    ASSERT_EQ(Run({"profile", "Home", "--out", "home.xml"}).Status, 0);
    EXPECT_EQ(Read("home.xml"), profile.Out);
    // --out writes the same text into a file that only its owner can read and write.
    EXPECT_EQ(fs::status(Folder / "home.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // import --like Home uses Home's kept page to map names to fields, so importing Home's own
    // profile rebuilds Home's entry byte for byte.
    TCliResult imported = Run({"import", "home.xml", "Copy", "--like", "Home"});
    EXPECT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(Read("Copy.Sipura"), Read("Home.Sipura"));
    EXPECT_EQ(Run({"profile", "Copy"}).Out, profile.Out);  // the page came along

    // One changed element changes that setting alone; an unknown one is named.
    std::string changed = profile.Out;
    // "Front desk" is ten characters long, which is the length replaced here.
    changed.replace(changed.find("Front desk"), 10, "Back door");
    changed.insert(changed.find("</flat-profile>"), "  <Nowhere>1</Nowhere>\n");
    ReplaceFileContent((Folder / "changed.xml").string(), changed);
    imported = Run({"import", "changed.xml", "Copy", "--like", "Home"});
    EXPECT_EQ(imported.Status, 0) << imported.Err;
    // An element that names no setting is reported on the error stream, but it doesn't fail the
    // import.
    EXPECT_EQ(imported.Err, "matches no setting: Nowhere\n");
    std::string expected = Read("Home.Sipura");
    // The entry keeps its values form-encoded, so only Front+desk becomes Back+door and every
    // other byte stays as in Home's entry.
    expected.replace(expected.find("Front+desk"), 10, "Back+door");
    EXPECT_EQ(Read("Copy.Sipura"), expected);
}

// Without a kept page neither profile nor import --like can map names, so both exit 4 and write
// nothing. import without --like is a usage error and exits 2.
TEST_F(ProfileCli, AnEntryWithoutAKeptPageHasNoProfile)
{
    ReplaceFileContent((Folder / "Old.Sipura").string(), "1=a\r\n");
    TCliResult result = Run({"profile", "Old"});
    EXPECT_EQ(result.Status, 4);
    EXPECT_EQ(result.Err, "dovrani-cli: no page is kept for Old: refresh it from its adapter\n");
    ReplaceFileContent((Folder / "p.xml").string(), "<flat-profile/>");
    EXPECT_EQ(Run({"import", "p.xml", "New", "--like", "Old"}).Status, 4);
    EXPECT_FALSE(fs::exists(Folder / "New.Sipura"));
    EXPECT_EQ(Run({"import", "p.xml", "New"}).Status, 2);
}

TEST_F(ProfileCli, SendByNameWritesUnderTheOtherModelsNumbers)
{
    TScriptedPeer a(ModelPageAnswer(ModelA));
    // The first answer is model B's page, read before the write; the second answers the write with
    // OK.
    TScriptedPeer b({{{ModelPageAnswer(ModelB)}}, {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"}}});
    ASSERT_EQ(Run({"fetch", a.Address(), "Home"}).Status, 0);

    // What changes, what is left out and the counts; --verbose adds the rest.
    TCliResult sent = Run({"send", b.Address(), "Home", "--by-name", "--yes", "--no-check"});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    // Only matched settings whose values differ are listed, while the password is left out as the
    // adapter masks it.
    EXPECT_EQ(sent.Out, "By setting name:\n"
                        "  SIP_T1: adapter now \"1\", entry \".5\"\n"
                        "  Line_Enable_1_: adapter now \"No\", entry \"Yes\"\n"
                        "  Display_Name_1_: adapter now \"\", entry \"Front desk\"\n"
                        "  Password_1_: left out\n"
                        "3 settings matched, 3 will change; 1 only in the entry, 1 only on the adapter, "
                        "1 left out (masked, or a choice the adapter doesn't offer); --verbose lists every setting\n"
                        "Copying Home to Sipura\nHome copied to Sipura\n");
    // Every field of the adapter, the matched ones with the entry's values.
    ASSERT_EQ(b.Received().size(), 2u);
    // The second request is the write, posted to the path that B's form names.
    const std::string post = b.Received()[1];
    EXPECT_EQ(post.rfind("POST /admin/asipura.spa HTTP/1.0\r\n", 0), 0u) << post;
    // The body holds B's fields in B's order under B's numbers. 501=on is how the entry's Yes goes
    // to this field, while P502 and 503, the left-out password and the field only B has, carry the
    // adapter's values.
    EXPECT_EQ(post.substr(post.find("\r\n\r\n") + 4), "500=Front+desk&501=on&P502=secret&503=b&504=.5");
}

// The write goes where the adapter's form posts, under the adapter's name.
TEST_F(ProfileCli, SendByNamePostsToTheAdaptersFormActionAndNamesIt)
{
    TScriptedPeer a(ModelPageAnswer(ModelA));
    // Here B's page names its model and posts its form to bsipura.spa.
    TScriptedPeer b({{{ModelPageAnswer(ModelBNamed())}}, {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"}}});
    ASSERT_EQ(Run({"fetch", a.Address(), "Home"}).Status, 0);

    TCliResult sent = Run({"send", b.Address(), "Home", "--by-name", "--yes", "--no-check", "--verbose"});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    // --verbose adds the settings that exist on only one side.
    EXPECT_NE(sent.Out.find("  Only_On_A_1_: only in the entry\n  Only_On_B_1_: only on the adapter\n"),
              std::string::npos)
        << sent.Out;
    // The output opens with the model and software version that the page names.
    EXPECT_EQ(sent.Out.rfind("Adapter: SPA-B, software version 2.0.1\nBy setting name:\n", 0), 0u) << sent.Out;
    ASSERT_EQ(b.Received().size(), 2u);
    const std::string post = b.Received()[1];
    EXPECT_EQ(post.rfind("POST /admin/bsipura.spa HTTP/1.0\r\n", 0), 0u) << post;
    EXPECT_EQ(post.substr(post.find("\r\n\r\n") + 4), "500=Front+desk&501=on&P502=secret&503=b&504=.5");
}

// The phone's second line is its telephone network line ("PSTN Line"), the
// two-port adapter's is "Line 2", under the same field numbers: by name, the
// phone's first line goes to the first line and its network line nowhere.
TEST_F(ProfileCli, SendByNameBetweenTwoModelsOfTheSimulator)
{
    TSimulatorProcess phone(DOVRANI_SIMULATOR, {"--model", "phone"});
    TSimulatorProcess twoPort(DOVRANI_SIMULATOR, {"--model", "two-port"});
    TDeviceHttp http;
    // Reads a simulator's page and returns the field name and value of the named setting, or an
    // empty name and "(none)" when the page has no such setting.
    const auto setting = [&](const std::string& address, const std::string& name) {
        TSipura page;
        page.Data = http.Fetch(address);
        page.ParsePage();
        const TFieldsByName byName(ReadPageDetails(page.Data), page.Values);
        const auto* named = byName.Find(name);
        return named ? std::make_pair(page.Values[named->Field].Name, page.Values[named->Field].Value)
                     : std::make_pair(std::string(), std::string("(none)"));
    };
    const auto [proxyField, oldProxy] = setting(phone.Address(), "Proxy_1_");
    const auto [networkLine, on] = setting(phone.Address(), "Line_Enable");
    // The phone's network line and the two-port's second line share the same field and value,
    // which a send by field number would carry over.
    ASSERT_EQ(setting(twoPort.Address(), "Line_Enable_2_"), std::make_pair(networkLine, on));
    // The phone gets a new proxy and has its network line turned off before its entry is fetched.
    http.Send(phone.Address(), proxyField + "=sip.phone.example&" + networkLine + "=0");
    ASSERT_EQ(Run({"fetch", phone.Address(), "Phone"}).Status, 0);

    const TCliResult sent = Run({"send", twoPort.Address(), "Phone", "--by-name", "--yes", "--to-another-adapter"});
    EXPECT_EQ(sent.Status, 0) << sent.Out << sent.Err;
    EXPECT_NE(sent.Out.find("  Proxy_1_: adapter now \"" + oldProxy + "\", entry \"sip.phone.example\"\n"),
              std::string::npos)
        << sent.Out;
    EXPECT_EQ(setting(twoPort.Address(), "Proxy_1_").second, "sip.phone.example");
    EXPECT_EQ(setting(twoPort.Address(), "Line_Enable_2_").second, on);
}

} // namespace
