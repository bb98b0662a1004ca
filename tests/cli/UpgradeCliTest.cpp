// dovrani-cli upgrade, reboot and adapters --summary against simulators on
// loopback addresses of their own, each keeping a log of the requests it
// took, and Debian's lighttpd serving the firmware images.
#include "AdapterPage.h"
#include "CliProcess.h"
#include "SimulatorProcess.h"
#include "WebServerProcess.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* Old = "3.1.20(GW)";
constexpr const char* New = "3.1.22(GW)";

class UpgradeCli : public testing::Test {
protected:
    void SetUp() override
    {
        // The pid keeps concurrent runs apart, and remove_all clears what an earlier run with the
        // same pid left behind.
        Folder = fs::temp_directory_path() / ("dovrani-upgrade-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder / "www");
        fs::create_directories(Folder / "logs");
        // Others get read and search on Folder and www so a process that is not the owner can
        // reach the images; Image adds others_read to each file for the same reason.
        fs::permissions(Folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(Folder / "www", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override
    {
        // The simulators are released before the folder is removed, since their request logs live
        // inside it.
        Adapters.clear();
        fs::remove_all(Folder);
    }

    // Serves the folder "www"; false when lighttpd is not installed.
    bool ServeImages()
    {
        // Server stays null here; NEED_WEB_SERVER then skips the test, so Image, which
        // dereferences Server, is never reached.
        if (!TWebServerProcess::Installed())
            return false;
        Server = std::make_unique<TWebServerProcess>((Folder / "www").string(), Folder.string());
        return true;
    }
    // An image of the maker's shape: its first line names product and
    // version; the rest is not text.
    std::string Image(const std::string& file, const std::string& product, const std::string& version)
    {
        const fs::path path = Folder / "www" / file;
        // The length 7 is needed because the bytes hold a NUL; without it the string would end
        // there and the image would lose its non-text tail.
        std::ofstream(path, std::ios::binary) << "firmware " << product << " " << version << "\n"
                                              << std::string("\x7f\x45\x4c\x46\x00\x01\xff", 7);
        fs::permissions(path, fs::perms::others_read, fs::perm_options::add);
        // The file name goes into the URL unescaped, so "spa 3000.img" keeps its space here, and
        // the test checks that the adapter was asked for %20 instead.
        return Server->Url() + "/" + file;
    }
    // Starts simulator NAME on 127.0.0.N with `options`, its requests
    // logged, and lists it.
    void Adapter(const std::string& name, int host, std::vector<std::string> options = {})
    {
        // Options given here come later and win.
        options.insert(options.begin(), {"--restart-ms", "300", "--request-log", Log(name)});
        auto simulator = std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR, options,
                                                             "127.0.0." + std::to_string(host));
        // ListText accumulates, so every call rewrites Adapters.list in full, with the adapters in
        // the order Adapter was called.
        ListText += name + " " + simulator->Address() + "\n";
        ReplaceFileContent((Folder / "Adapters.list").string(), ListText);
        Addresses[name] = simulator->Address();
        Adapters.push_back(std::move(simulator));
    }
    std::string Log(const std::string& name) const { return (Folder / "logs" / name).string(); }
    // The upgrade and reboot requests adapter NAME took.
    std::vector<std::string> Asked(const std::string& name) const
    {
        std::vector<std::string> asked;
        std::ifstream in(Log(name));
        // rfind(prefix, 0) == 0 is a prefix test, so only upgrade and reboot lines are kept; with
        // no log file the loop never runs and the result is empty.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("GET /admin/upgrade", 0) == 0 || line.rfind("GET /admin/reboot", 0) == 0)
                asked.push_back(line);
        return asked;
    }
    TCliResult Run(const std::vector<std::string>& arguments, const std::optional<std::string>& typed = std::nullopt)
    {
        // User and password are empty in the environment, so no login is taken from there.
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}},
                      typed);
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    fs::path Folder;
    std::unique_ptr<TWebServerProcess> Server;
    std::vector<std::unique_ptr<TSimulatorProcess>> Adapters;
    std::map<std::string, std::string> Addresses;
    std::string ListText;
};

// Used as a statement at the top of each test; ServeImages starts the server when lighttpd is
// installed, otherwise the test is skipped.
#define NEED_WEB_SERVER()                                                                                          \
    if (!ServeImages())                                                                                            \
    GTEST_SKIP() << "lighttpd is not installed at " << TWebServerProcess::Program << " (dev.sh installs it)"

TEST_F(UpgradeCli, AWaveOfFourWithOneCanaryAsksEachAdapterOnce)
{
    NEED_WEB_SERVER();
    Adapter("a", 2);
    Adapter("b", 3);
    Adapter("c", 4);
    // d already runs New, so the upgrade must report it and never ask it.
    Adapter("d", 5, {"--software", New});
    const std::string url = Image("spa 3000.img", "SPA-3000", New);

    // Without a terminal and without --yes nothing is read or sent.
    const TCliResult unasked = Run({"upgrade", url, "--to", New});
    // With no terminal to confirm and no --yes the CLI exits 3; no a.Sipura in the folder shows
    // nothing was read from the adapters.
    EXPECT_EQ(unasked.Status, 3) << unasked.Err;
    EXPECT_FALSE(fs::exists(Folder / "a.Sipura"));

    const TCliResult dry = Run({"upgrade", url, "--to", New, "--dry-run"});
    EXPECT_EQ(dry.Status, 0) << dry.Err;
    // Three of four need the upgrade; the plan shows one canary, then four at a time, and the dry
    // run sends nothing.
    EXPECT_EQ(dry.Out, std::string("a: ") + Old + " -> " + New + "\nb: " + Old + " -> " + New + "\nc: " + Old + " -> "
                           + New + "\nd: already at " + New + "\nUpgrade 3 adapters to " + New + " from " + url
                           + ", 1 canary alone first, then 4 at a time (dry run: nothing was sent)\n");

    // "y\n" is typed as the answer to the confirmation, taking the place of --yes.
    const TCliResult wave = Run({"upgrade", url, "--to", New, "--jobs", "2"}, "y\n");
    EXPECT_EQ(wave.Status, 0) << wave.Err;
    EXPECT_TRUE(Has(wave.Err, "Upgrade 3 adapters to " + std::string(New))) << wave.Err;
    for (const std::string name : {"a", "b", "c"}) {
        EXPECT_TRUE(Has(wave.Out, name + ": upgraded from " + Old + " to " + New + "\n")) << wave.Out;
        // One request each, the URL escaped as a resync's is.
        EXPECT_EQ(Asked(name), std::vector<std::string>{"GET /admin/upgrade?" + Server->Url()
                                                        + "/spa%203000.img"});
    }
    EXPECT_TRUE(Has(wave.Out, std::string("d: already at ") + New + "\n")) << wave.Out;
    EXPECT_TRUE(Asked("d").empty());
    // Tally for this wave: a, b and c upgraded, d already at New, none skipped or failed.
    EXPECT_TRUE(Has(wave.Out, std::string("Upgraded 3 of 4 adapters to ") + New
                                  + "; 1 already at it; 0 skipped; 0 failed\n"))
        << wave.Out;

    // The kept pages tell what runs where.
    const TCliResult summary = Run({"adapters", "--summary"});
    // The summary comes from the pages kept in Folder after the upgrade, grouping all four under
    // one product and version.
    EXPECT_EQ(summary.Out, std::string("SPA-3000 ") + New + ": 4 adapters: a, b, c, d\n");
    const TCliResult json = Run({"adapters", "--summary", "--json"});
    EXPECT_EQ(json.Out, std::string("{\"product\":\"SPA-3000\",\"software\":\"") + New
                            + "\",\"count\":4,\"names\":[\"a\",\"b\",\"c\",\"d\"]}\n");
}

TEST_F(UpgradeCli, ARefusedCanaryStopsTheWaveAndUpgradeEnableNoIsSkipped)
{
    NEED_WEB_SERVER();
    Adapter("a", 2);
    Adapter("b", 3);
    Adapter("c", 4);
    Adapter("off", 5);
    // "Upgrade Enable" set to no, as at the adapter's page; it refuses an
    // upgrade itself too.
    {
        TDeviceHttp http;
        // Posting the field as 0 turns Upgrade Enable off; the direct fetch shows the adapter
        // itself refuses, and the log is then removed so Asked("off") counts only the CLI's
        // requests.
        http.Post("http://" + Addresses["off"] + "/admin/asipura.spa", std::string(UpgradeEnableField) + "=0");
        const std::string url = Image("spa.img", "SPA-3000", New);
        EXPECT_THROW(http.Fetch(Addresses["off"], "/admin/upgrade?" + url), DeviceError);
        fs::remove(Log("off"));
    }
    // This image names PAP2T while all four adapters are SPA-3000s.
    const std::string url = Image("pap2t.img", "PAP2T", "5.1.6(LS)");

    const TCliResult wave = Run({"upgrade", url, "--to", New, "--yes", "--json"});
    // Exit status 1: the canary a failed, so b and c are reported "not upgraded" and never asked,
    // while off is skipped without a request.
    EXPECT_EQ(wave.Status, 1) << wave.Err;
    EXPECT_TRUE(Has(wave.Out, "{\"name\":\"a\",\"address\":\"" + Addresses["a"]
                                  + "\",\"result\":\"failed\",\"from\":\"" + Old + "\",\"to\":\"" + New
                                  + "\",\"reason\":\"refused: The adapter did not take the upgrade"))
        << wave.Out;
    EXPECT_TRUE(Has(wave.Out, "\"reason\":\"not upgraded: canary a failed\""));
    EXPECT_TRUE(Has(wave.Out, "{\"name\":\"off\",\"address\":\"" + Addresses["off"]
                                  + "\",\"result\":\"skipped\",\"from\":\"" + Old + "\",\"to\":\"" + New
                                  + "\",\"reason\":\"Upgrade Enable is no\",\"changes\":[]}\n"))
        << wave.Out;
    EXPECT_EQ(Asked("a").size(), 1u);
    EXPECT_TRUE(Asked("b").empty());
    EXPECT_TRUE(Asked("c").empty());
    EXPECT_TRUE(Asked("off").empty());
    EXPECT_TRUE(Has(wave.Err, "Upgraded 0 of 4 adapters to " + std::string(New)
                                  + "; 0 already at it; 1 skipped; 1 failed; 2 not upgraded"))
        << wave.Err;
}

TEST_F(UpgradeCli, AnAdapterThatNeverComesBackFailsAloneAndTheFirmwaresChangesAreListed)
{
    NEED_WEB_SERVER();
    // Each --firmware-change is VERSION:KEY=VALUE, or VERSION:KEY alone; the output expects 40328
    // changed, 29128 (Static_IP) dropped and 99999 added.
    const std::string version = std::string(New) + ":";
    Adapter("changed", 2, {"--firmware-change", version + "40328=set by the firmware", "--firmware-change",
                           version + "29128", "--firmware-change", version + "99999=new"});
    // Listed after the other, so that it runs beside it.
    Adapter("gone", 3, {"--restart-ms", "600000"});
    const std::string url = Image("spa.img", "SPA-3000", New);

    // --canary 0 leaves no canary, so changed and gone run together and gone's failure does not
    // stop changed.
    const TCliResult wave = Run({"upgrade", url, "--to", New, "--yes", "--canary", "0", "--wait", "3"});
    EXPECT_EQ(wave.Status, 1) << wave.Err;
    EXPECT_TRUE(Has(wave.Out, std::string("changed: upgraded from ") + Old + " to " + New
                                  + "; 3 settings changed by the firmware: Proxy_1_: \"value 177\" -> \"set by the "
                                    "firmware\", Setting_99999 added (\"new\"), Static_IP dropped\n"))
        << wave.Out;
    EXPECT_TRUE(Has(wave.Out, std::string("gone: FAILED: not back with ") + New + " within 3 s\n")) << wave.Out;
    EXPECT_EQ(Asked("gone").size(), 1u);
    // The new state is kept as the entry, the state before as its newest
    // version.
    EXPECT_TRUE(Has(ReadWholeFile((Folder / "changed.Sipura").string()), "40328=set+by+the+firmware\r\n"));
    // Exactly one version is kept, holding the state from before the upgrade, where 40328 was
    // still "value 177".
    const auto versions = TEntryVersions(Folder.string()).List("changed.Sipura");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_TRUE(Has(TEntryVersions(Folder.string()).Read("changed.Sipura", versions[0].Name), "40328=value+177\r\n"));
}

TEST_F(UpgradeCli, SeveralProductsNeedProductAndRebootWaitsForTheAdapter)
{
    NEED_WEB_SERVER();
    Adapter("phone", 2);
    Adapter("pap", 3, {"--model", "two-port"});
    const std::string url = Image("pap2t.img", "PAP2T", "5.1.6(LS)");

    // With two products listed and no --product, the CLI exits 2 and sends nothing to either
    // adapter.
    const TCliResult mixed = Run({"upgrade", url, "--to", "5.1.6(LS)", "--yes"});
    EXPECT_EQ(mixed.Status, 2);
    EXPECT_TRUE(Has(mixed.Err, "several products (SPA-3000, PAP2T)")) << mixed.Err;
    EXPECT_TRUE(Asked("phone").empty());
    EXPECT_TRUE(Asked("pap").empty());

    // --product pap2t matches the PAP2T adapter in spite of case; phone is skipped and never
    // asked.
    const TCliResult one = Run({"upgrade", url, "--to", "5.1.6(LS)", "--yes", "--product", "pap2t"});
    EXPECT_EQ(one.Status, 0) << one.Err;
    EXPECT_TRUE(Has(one.Out, "phone: skipped: a SPA-3000, not a pap2t\n")) << one.Out;
    EXPECT_TRUE(Has(one.Out, "pap: upgraded from 5.1.5(LS) to 5.1.6(LS)\n")) << one.Out;
    EXPECT_TRUE(Asked("phone").empty());

    // Without --yes the reboot exits 3 and sends nothing; the log stays empty.
    EXPECT_EQ(Run({"reboot", "phone"}).Status, 3);
    EXPECT_TRUE(Asked("phone").empty());
    // --wait 20 lets the CLI wait for phone to answer again after its 300 ms restart.
    const TCliResult reboot = Run({"reboot", "phone", "--yes", "--wait", "20"});
    EXPECT_EQ(reboot.Status, 0) << reboot.Err;
    EXPECT_EQ(reboot.Out, "phone: restarted and answering again\nRestarted 1 of 1 adapter\n");
    EXPECT_EQ(Asked("phone"), std::vector<std::string>{"GET /admin/reboot"});
    // A name not in Adapters.list is refused with status 2.
    EXPECT_EQ(Run({"reboot", "nobody", "--yes"}).Status, 2);
}

} // namespace
