// Round trips against the device simulator run as a process of its own:
// fetch -> field list -> entry file, and entry file -> upload -> fetch.
#include "AdapterPage.h"
#include "compare/SettingNames.h"
#include "device/DeviceHttp.h"
#include "files/FileReplace.h"
#include "SimulatorProcess.h"
#include "config/Sipura.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Simulator : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-exchange-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Fetches the device's page and saves it as the entry `name`.
    fs::path FetchEntry(TDeviceHttp& http, const std::string& address, const std::string& name)
    {
        TSipura device;
        device.Data = http.Fetch(address);
        device.ParsePage();
        fs::path file = Folder / (name + ".Sipura");
        device.SaveToFile(file.string());
        return file;
    }

    fs::path Folder;
};

TEST_F(Simulator, UploadedEntryComesBackUnchanged)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    TDeviceHttp http;
    const fs::path saved = FetchEntry(http, simulator.Address(), "saved");

    // Every field changed: inputs to a value that needs escaping, selects to
    // their next option.
    TSipura changed;
    changed.LoadFromFile(saved.string());
    ASSERT_GT(changed.Values.Count(), 600u);
    for (auto& field : changed.Values) {
        if (!field.Options) {
            field.Value = "new/value & more=100%+" + field.Name;
            continue;
        }
        const auto& items = field.Options->Items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Label == field.Value) {
                field.Value = items[(i + 1) % items.size()].Label;
                break;
            }
    }
    changed.SaveToFile((Folder / "wanted.Sipura").string());
    http.Send(simulator.Address(), changed.BuildPostData());
    EXPECT_EQ(ReadWholeFile(FetchEntry(http, simulator.Address(), "changed")), ReadWholeFile(Folder / "wanted.Sipura"));

    TSipura entry;
    entry.LoadFromFile(saved.string());
    http.Send(simulator.Address(), entry.BuildPostData());
    EXPECT_EQ(ReadWholeFile(FetchEntry(http, simulator.Address(), "again")), ReadWholeFile(saved));
}

// A small page written out here: the entry it gives and the page an upload
// leaves are judged by bytes written out here too, not by the code under test.
TEST_F(Simulator, ASmallPageRoundTripsAsWrittenHere)
{
    const fs::path page = Folder / "small.html";
    ReplaceFileContent(page.string(),
                       "<html><body><form method=\"post\" action=\"/admin/asipura.spa\">"
                       "<input type=\"text\" name=\"46\" value=\"hello world\">"
                       "<select name=\"12\"><option value=\"1\" selected>Yes</option><option value=\"0\">No</option>"
                       "</select></form></body></html>");
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {page.string()});
    TDeviceHttp http;
    EXPECT_EQ(ReadWholeFile(FetchEntry(http, simulator.Address(), "first")), "46=hello+world\r\n12=Yes|Yes=1|No=0\r\n");

    TSipura entry;
    entry.LoadFromText("46=a%2Fb+100%25\r\n12=No|Yes=1|No=0\r\n");
    EXPECT_EQ(entry.BuildPostData(), "46=a%2Fb+100%25&12=0");
    http.Send(simulator.Address(), "46=a%2Fb+100%25&12=0");
    const std::string shown = http.Fetch(simulator.Address());
    EXPECT_NE(shown.find("name=\"46\" value=\"a/b 100%\""), std::string::npos) << shown;
    EXPECT_EQ(ReadWholeFile(FetchEntry(http, simulator.Address(), "second")), "46=a%2Fb+100%25\r\n12=No|Yes=1|No=0\r\n");
}

TEST_F(Simulator, ServesTheFieldsOfAGivenPage)
{
    const std::string page = std::string(DOVRANI_FIXTURES_DIR) + "/adapter-advanced.html";
    if (!fs::exists(page))
        GTEST_SKIP() << page << " is not at hand";
    TSipura direct;
    direct.Data = ReadWholeFile(page);
    direct.ParsePage();
    direct.SaveToFile((Folder / "direct.Sipura").string());

    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {page});
    TDeviceHttp http;
    EXPECT_EQ(ReadWholeFile(FetchEntry(http, simulator.Address(), "served")), ReadWholeFile(Folder / "direct.Sipura"));
}

TEST_F(Simulator, MisbehavingSimulatorMakesTheExchangesFail)
{
    const std::vector<std::vector<std::string>> misbehaviours = {
        {"--status", "302"}, {"--status", "401"}, {"--status", "500"}, {"--close"}, {"--delay", "1000"}};
    for (const auto& arguments : misbehaviours) {
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, arguments);
        TDeviceHttp http;
        http.IdleTimeout = 100ms;
        EXPECT_THROW(http.Fetch(simulator.Address()), DeviceError) << arguments[0];
        EXPECT_THROW(http.Send(simulator.Address(), "1=2"), DeviceError) << arguments[0];
    }
}

// An adapter with an admin password: a wrong password is refused and asked
// again, the right one lets fetch and send through; Digest nonces running
// out on the way are renewed without asking.
TEST_F(Simulator, LoginWithEachScheme)
{
    const std::vector<std::vector<std::string>> logins = {
        {"--auth", "basic"}, {"--auth", "digest", "--stale-after", "2"}, {"--digest-no-qop"}};
    for (auto arguments : logins) {
        arguments.insert(arguments.end(), {"--password", "s3cret pass"});
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, arguments);
        TDeviceHttp http;
        std::vector<TCredentialRequest> asked;
        http.Credentials = [&](const TCredentialRequest& request) -> std::optional<TCredentials> {
            asked.push_back(request);
            return TCredentials{"admin", asked.size() == 1 ? "wrong" : "s3cret pass"};
        };
        const fs::path saved = FetchEntry(http, simulator.Address(), "saved");
        TSipura entry;
        entry.LoadFromFile(saved.string());
        for (int round = 0; round < 3; ++round) {
            http.Send(simulator.Address(), entry.BuildPostData());
            EXPECT_EQ(ReadWholeFile(FetchEntry(http, simulator.Address(), "again")), ReadWholeFile(saved)) << arguments[0];
        }
        ASSERT_EQ(asked.size(), 2u) << arguments[0];
        EXPECT_EQ(asked[0].Realm, "spa admin");
        EXPECT_EQ(asked[0].Scheme, arguments[1] == "basic" ? "Basic" : "Digest");
        EXPECT_FALSE(asked[0].Refused);
        EXPECT_TRUE(asked[1].Refused);

        TDeviceHttp unknowing;
        EXPECT_THROW(unknowing.Fetch(simulator.Address()), DeviceError) << arguments[0];
    }
}

// Answers that carry no body: 204 is a success with an empty page, 304 a
// failure; either way the simulator goes on answering.
TEST_F(Simulator, AnswersWithoutBody)
{
    TSimulatorProcess noContent(DOVRANI_SIMULATOR, {"--status", "204"});
    TSimulatorProcess notModified(DOVRANI_SIMULATOR, {"--status", "304"});
    TDeviceHttp http;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(http.Fetch(noContent.Address()), "");
        EXPECT_NO_THROW(http.Send(noContent.Address(), "1=2"));
        try {
            http.Fetch(notModified.Address());
            ADD_FAILURE() << "fetch after a 304 succeeded";
        } catch (const DeviceError& e) {
            EXPECT_NE(std::string(e.what()).find("304"), std::string::npos) << e.what();
        }
    }
}

} // namespace

namespace {

std::string FetchedValue(TDeviceHttp& http, const std::string& address, const std::string& name)
{
    TSipura device;
    device.Data = http.Fetch(address);
    device.ParsePage();
    const auto* field = device.FindProperty(name);
    return field ? field->Value : "(missing)";
}

// After an upload the simulator drops connections for a while, as an adapter
// restarting, and then shows what was uploaded.
TEST(SimulatorOptions, RestartAfterUpload)
{
    constexpr auto restart = 3000ms;
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--restart", std::to_string(restart.count())});
    TDeviceHttp http;
    http.IdleTimeout = 2000ms;
    EXPECT_EQ(FetchedValue(http, simulator.Address(), "29000"), "");  // no restart without an upload
    const auto sent = std::chrono::steady_clock::now();
    http.Send(simulator.Address(), "29000=after+restart");
    int refused = 0;
    std::string value;
    while (std::chrono::steady_clock::now() - sent < 30s) {
        try {
            value = FetchedValue(http, simulator.Address(), "29000");
            break;
        } catch (const DeviceError&) {
            ++refused;
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_EQ(value, "after restart");
    EXPECT_GT(refused, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, restart);
}

// An ignored field is accepted in an upload and keeps its value; the others
// take theirs.
TEST(SimulatorOptions, IgnoredFieldsKeepTheirValues)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--ignore", "29064", "--ignore", "29002"});
    TDeviceHttp http;
    http.Send(simulator.Address(), "29000=new&29064=refused&29002=0&29130=0");
    EXPECT_EQ(FetchedValue(http, simulator.Address(), "29000"), "new");
    EXPECT_EQ(FetchedValue(http, simulator.Address(), "29064"), "value 1");
    EXPECT_EQ(FetchedValue(http, simulator.Address(), "29002"), "yes");
    EXPECT_EQ(FetchedValue(http, simulator.Address(), "29130"), "0 sec");
}

} // namespace

namespace {

// Each model serves its page where it stands and takes a write only where
// that page's form posts; everything else is answered 404.
TEST(SimulatorOptions, EachModelTakesWritesAtItsOwnTargetOnly)
{
    const std::pair<std::string, std::string> models[] = {
        {"phone", "/admin/asipura.spa"},
        {"two-port", "/admin/linksys.pbp"},
        {"router", "/admin/voice/bsipura.spa"},
    };
    for (const auto& [model, target] : models) {
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--model", model});
        const std::string root = "http://" + simulator.Address();
        TDeviceHttp http;
        for (const char* path : {"/admin/asipura.spa", "/admin/linksys.pbp", "/admin/voice/bsipura.spa",
                                 "/admin/bsipura.spa"}) {
            if (path == target)
                EXPECT_NO_THROW(http.Post(root + path, "")) << model << " " << path;
            else
                EXPECT_THROW(http.Post(root + path, ""), DeviceError) << model << " " << path;
        }
        EXPECT_NO_THROW(http.Get(root + "/admin/advanced")) << model;
        if (model == "router")
            EXPECT_NO_THROW(http.Get(root + "/admin/voice/advanced"));
        else
            EXPECT_THROW(http.Get(root + "/admin/voice/advanced"), DeviceError) << model;
    }
}

// Each model's page names its settings as the model's own page does: a
// line's settings on its line tab, provisioning and firmware on
// "Provisioning", each name once, each on a field of its kind; and it shows
// the MAC address --mac gives, as the router's own network page does.
TEST(SimulatorOptions, EachModelNamesItsSettingsAsItsOwnPageDoes)
{
    struct TModel {
        std::string Name, Page, Mac, SecondLine;
    };
    const TModel models[] = {
        {"phone", "/admin/advanced", "000E08A1B2C3", "PSTN Line"},
        {"two-port", "/admin/advanced", "0018F8A1B2C3", "Line 2"},
        {"router", "/admin/voice/advanced", "001310A1B2C3", "Line 2"},
    };
    enum TKind { Text, Password, YesNo };
    for (const auto& model : models) {
        SCOPED_TRACE(model.Name);
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--model", model.Name, "--mac", model.Mac});
        TDeviceHttp http;
        TSipura page;
        page.Data = http.Fetch(simulator.Address(), model.Page);
        page.ParsePage();
        const TPageDetails details = ReadPageDetails(page.Data);
        EXPECT_EQ(details.MacAddress, model.Mac);
        const TSettingNames names = NameSettings(details);
        for (const auto& repeated : names.Repeated)
            ADD_FAILURE() << repeated.Name << " is repeated";
        ASSERT_EQ(names.Names.size(), page.Values.Count());

        const std::string secondLine = model.SecondLine == "Line 2" ? "Line_Enable_2_" : "Line_Enable";
        const std::tuple<std::string, std::string, TKind> expected[] = {
            {"Line_Enable_1_", "Line 1", YesNo},          {"Proxy_1_", "Line 1", Text},
            {"Display_Name_1_", "Line 1", Text},          {"User_ID_1_", "Line 1", Text},
            {"Password_1_", "Line 1", Password},          {secondLine, model.SecondLine, YesNo},
            {"Upgrade_Enable", "Provisioning", YesNo},    {"Profile_Rule", "Provisioning", Text},
            {"Upgrade_Rule", "Provisioning", Text},       {"Resync_On_Reset", "Provisioning", YesNo},
            {"SIP_T1", "SIP", Text},                      {"Primary_NTP_Server", "System", Text},
            {"Admin_Passwd", "System", Password},
        };
        for (const auto& [name, tab, kind] : expected) {
            const auto at = std::find(names.Names.begin(), names.Names.end(), name);
            ASSERT_NE(at, names.Names.end()) << name;
            const std::size_t i = static_cast<std::size_t>(at - names.Names.begin());
            EXPECT_EQ(details.Fields[i].Tab, tab) << name;
            const auto& field = page.Values[i];
            EXPECT_EQ(details.Fields[i].Masked, kind == Password) << name;
            EXPECT_EQ(field.Options && field.Options->Items[0].Label == "yes", kind == YesNo) << name;
            if (name == "Upgrade_Enable")
                EXPECT_EQ(field.Name, UpgradeEnableField);
        }
    }
    TSimulatorProcess router(DOVRANI_SIMULATOR, {"--model", "router", "--mac", "001310A1B2C3"});
    EXPECT_EQ(ReadPageDetails(TDeviceHttp().Fetch(router.Address(), "/admin/advanced")).MacAddress, "001310A1B2C3");
}

} // namespace
