// dovrani-cli profile --all and resync: profiles written for a folder of
// entries fetched from simulators with their own MAC addresses, and the
// simulator told to fetch its profile from Debian's lighttpd serving them.
#include "CliProcess.h"
#include "ClosedPort.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "WebServerProcess.h"
#include "files/FileReplace.h"
#include "provision/ProfileExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Each test gets its own emptied folder, with an out directory inside it, as the CLI's working
// directory.
class ProvisioningCli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("dovrani-provisioning-cli-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder / "out");
    }
    void TearDown() override { fs::remove_all(Folder); }

    TCliResult Run(const std::vector<std::string>& arguments)
    {
        return RunCli(DOVRANI_CLI, arguments, Folder.string(), {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}});
    }
    std::string Read(const std::string& file) const { return ReadWholeFile((Folder / file).string()); }
    // Fetches the simulator's page into an entry of the given name. A failed ASSERT here ends only
    // this helper, and the test goes on.
    void Fetch(const TSimulatorProcess& adapter, const std::string& name)
    {
        const TCliResult fetched = Run({"fetch", adapter.Address(), name});
        ASSERT_EQ(fetched.Status, 0) << fetched.Err;
    }

    fs::path Folder;
};

TEST_F(ProvisioningCli, ProfileAllNamesEachProfileByItsAdaptersMacAddress)
{
    TSimulatorProcess alpha(DOVRANI_SIMULATOR, {"--mac", "000E08AAAA01"});
    TSimulatorProcess bravo(DOVRANI_SIMULATOR, {"--mac", "000E08BBBB02"});
    // Bravo's and Charlie's MAC addresses differ only in case, so both map to the same file name,
    // 000e08bbbb02.xml.
    TSimulatorProcess charlie(DOVRANI_SIMULATOR, {"--mac", "000e08bbbb02"});
    Fetch(alpha, "Alpha");
    Fetch(bravo, "Bravo");
    Fetch(charlie, "Charlie");
    {
        // A page that shows no MAC address.
        const std::string plain = "<html><body><form action=\"asipura.spa\"><table><tr><td>Line 1 Enable:</td>"
                                  "<td><input name=\"46\" value=\"yes\"></td></tr></table></form></body></html>";
        TScriptedPeer delta("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(plain.size())
                            + "\r\nConnection: close\r\n\r\n" + plain);
        // Delta's entry gets a kept page, but that page shows no MAC address.
        const TCliResult fetched = Run({"fetch", delta.Address(), "Delta"});
        ASSERT_EQ(fetched.Status, 0) << fetched.Err;
    }
    // This entry has no kept page.
    ReplaceFileContent((Folder / "Old.Sipura").string(), "1=a\r\n");
    // What a refused address had before stays.
    ReplaceFileContent((Folder / "out/000e08bbbb02.xml").string(), "earlier");

    // --all-entries takes every entry in the folder rather than only the listed adapters.
    TCliResult all = Run({"profile", "--all", "--out-dir", "out", "--all-entries"});
    // Status 3 comes with the refusal. Skips alone leave the status at 0, as the run by name
    // further down shows.
    EXPECT_EQ(all.Status, 3) << all.Err;
    // Delta and Old are skipped for different reasons. Bravo and Charlie clash on one file name,
    // so neither is written and the file there keeps its earlier content.
    EXPECT_EQ(all.Out, "wrote 000e08aaaa01.xml (Alpha)\n"
                       "skipped Delta: its page shows no MAC address\n"
                       "skipped Old: no page is kept: refresh it from its adapter\n"
                       "refused Bravo, Charlie: one MAC address 000e08bbbb02; none of them is written\n"
                       "Wrote 1 profile into out; 2 skipped, 1 refused, 0 failed\n");
    EXPECT_EQ(Read("out/000e08aaaa01.xml"), Run({"profile", "Alpha"}).Out);
    // Written profiles can be read and written only by their owner.
    EXPECT_EQ(fs::status(Folder / "out/000e08aaaa01.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Read("out/000e08bbbb02.xml"), "earlier");
    // Only Alpha's profile and the earlier file remain, so nothing the export used is left in out.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "out"), fs::directory_iterator()), 2);

    // By name every entry with a kept page is written, also from elsewhere.
    fs::create_directories(Folder / "named");
    // The CLI runs from inside out, with --dir naming the folder, so ../named resolves against the
    // working directory. Naming by entry name ignores MAC addresses, so only Old is skipped.
    TCliResult named = RunCli(DOVRANI_CLI, {"profile", "--all", "--dir", Folder.string(), "--out-dir", "../named", "--by", "name", "--all-entries"},
                              (Folder / "out").string());
    EXPECT_EQ(named.Status, 0) << named.Err;
    EXPECT_EQ(named.Out, "wrote Alpha.xml (Alpha)\nwrote Bravo.xml (Bravo)\nwrote Charlie.xml (Charlie)\n"
                         "wrote Delta.xml (Delta)\n"
                         "skipped Old: no page is kept: refresh it from its adapter\n"
                         "Wrote 4 profiles into ../named; 1 skipped, 0 refused, 0 failed\n");
    EXPECT_EQ(Read("named/Delta.xml"), Run({"profile", "Delta"}).Out);

    // --all needs --out-dir, serial is not a naming --by accepts, and --out-dir goes only with
    // --all. Each of these is a usage error and exits 2.
    EXPECT_EQ(Run({"profile", "--all"}).Status, 2);
    EXPECT_EQ(Run({"profile", "--all", "--out-dir", "out", "--by", "serial"}).Status, 2);
    EXPECT_EQ(Run({"profile", "Alpha", "--out-dir", "out"}).Status, 2);
}

// The README's nights: an adapter backed up from the folder's list, an
// entry made from it with import --like (same kept page, same MAC address),
// a crash's leftovers in OUT. By default only the listed adapters are
// written, night after night; the leftovers go, nothing else in OUT does.
TEST_F(ProvisioningCli, ProfileAllWritesTheListedAdaptersAndLeavesNothingBehind)
{
    TSimulatorProcess front(DOVRANI_SIMULATOR, {"--mac", "000E08AAAA01"});
    const TClosedPort attic;
    // The default list holds front and attic, which sits at a closed port and has a comment after
    // #.
    ReplaceFileContent((Folder / "Adapters.list").string(),
                       "front " + front.Address() + "\nattic " + attic.Address() + "  # not backed up yet\n");
    // backup with no arguments reads Adapters.list and exits 1 because attic can't be fetched, so
    // attic gets no entry.
    ASSERT_EQ(Run({"backup"}).Status, 1);  // the attic does not answer
    ReplaceFileContent((Folder / "rule.xml").string(),
                       "<flat-profile><Profile_Rule>http://prov.example.net/$MA.xml</Profile_Rule></flat-profile>");
    // front-rule takes front's page, so it shows the same MAC address; it isn't on the list, so
    // default runs write only front.
    const TCliResult imported = Run({"import", "rule.xml", "front-rule", "--like", "front"});
    ASSERT_EQ(imported.Status, 0) << imported.Err;

    // What an export killed part-way leaves, a minute and more ago, beside
    // what is not its own.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto leave = [&](const std::string& file) {
        ReplaceFileContent((Folder / "out" / file).string(), "half a profile");
        fs::last_write_time(Folder / "out" / file, old);
    };
    // Old .replace- files and .export- directories with a six-character suffix are removed.
    // .replace-toolong7 has a longer suffix, .replace-Young1 is new and notes.txt isn't the
    // export's, so those three stay.
    leave(".replace-Ab12Cd");
    fs::create_directory(Folder / "out/.export-Xy34Zw");
    leave(".export-Xy34Zw/.replace-Qw12Er");
    // The directory's time is set after the file inside it is written, because making that file
    // updates the directory's time.
    fs::last_write_time(Folder / "out/.export-Xy34Zw", old);
    leave(".replace-toolong7");
    leave("notes.txt");
    ReplaceFileContent((Folder / "out/.replace-Young1").string(), "being written now");

    // Two nights in a row give the same output and the same files, so rewriting a profile leaves
    // nothing behind.
    for (int night = 1; night <= 2; ++night) {
        SCOPED_TRACE(night);
        const TCliResult all = Run({"profile", "--all", "--out-dir", "out"});
        EXPECT_EQ(all.Status, 0) << all.Out << all.Err;
        // attic is skipped because the backup made no entry for it.
        EXPECT_EQ(all.Out, "wrote 000e08aaaa01.xml (front)\n"
                           "skipped attic: no entry attic.Sipura: back it up first\n"
                           "Wrote 1 profile into out; 1 skipped, 0 refused, 0 failed\n");
        std::set<std::string> files;
        for (const auto& item : fs::directory_iterator(Folder / "out"))
            files.insert(item.path().filename().string());
        EXPECT_EQ(files, (std::set<std::string>{"000e08aaaa01.xml", ".replace-toolong7", ".replace-Young1",
                                                "notes.txt"}));
    }
    EXPECT_EQ(Read("out/000e08aaaa01.xml"), Run({"profile", "front"}).Out);

    // Every entry: the copy shares the adapter's MAC address.
    const TCliResult every = Run({"profile", "--all", "--out-dir", "out", "--all-entries"});
    EXPECT_EQ(every.Status, 3) << every.Out;
    EXPECT_NE(every.Out.find("refused front-rule, front: one MAC address 000e08aaaa01"), std::string::npos)
        << every.Out;

    // Another list, as backup --list reads it.
    ReplaceFileContent((Folder / "devices").string(), "front-rule 127.0.0.1:1\n");
    fs::create_directory(Folder / "rules");
    const TCliResult listed = Run({"profile", "--all", "--out-dir", "rules", "--list", "devices", "--by", "name"});
    EXPECT_EQ(listed.Out, "wrote front-rule.xml (front-rule)\nWrote 1 profile into rules; 0 skipped, 0 refused, 0 failed\n");

    // Without a list, or OUT missing: said so, nothing written.
    fs::remove(Folder / "Adapters.list");
    // Without Adapters.list the default run is a usage error, and its message points to
    // --all-entries.
    const TCliResult unlisted = Run({"profile", "--all", "--out-dir", "out"});
    EXPECT_EQ(unlisted.Status, 2);
    EXPECT_NE(unlisted.Err.find("Adapters.list is missing"), std::string::npos) << unlisted.Err;
    EXPECT_NE(unlisted.Err.find("--all-entries"), std::string::npos) << unlisted.Err;
    // An out directory that doesn't exist makes the run fail with 4 before anything is written.
    const TCliResult nowhere = Run({"profile", "--all", "--out-dir", "nowhere", "--all-entries"});
    EXPECT_EQ(nowhere.Status, 4);
    EXPECT_EQ(nowhere.Err, "dovrani-cli: Cannot write profiles into nowhere: No such file or directory\n");
    // --all-entries and --list together are a usage error.
    EXPECT_EQ(Run({"profile", "--all", "--out-dir", "out", "--all-entries", "--list", "devices"}).Status, 2);
}

// A profile the web server's group may read (a replace keeps the file's
// group and mode) is written where that group can't look until it is
// renamed into place: in a folder of the writer's alone.
TEST_F(ProvisioningCli, ProfileAllWritesWhereTheWebServersGroupCantRead)
{
    TSimulatorProcess alpha(DOVRANI_SIMULATOR, {"--mac", "000E08AAAA01"});
    Fetch(alpha, "Alpha");
    const fs::path served = Folder / "out/000e08aaaa01.xml";
    ReplaceFileContent(served.string(), "earlier");
    // The served file's mode, owner read and write plus group read, is what the replacement must
    // keep.
    fs::permissions(served, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    std::size_t looked = 0;
    // Called as the export goes, with how many profiles are done out of the total.
    const auto look = [&](std::size_t done, std::size_t total) {
        // Once the profile is written and before it is renamed in.
        if (done != total)
            return true;
        ++looked;
        for (const auto& item : fs::directory_iterator(Folder / "out")) {
            const std::string name = item.path().filename().string();
            // At this point the served file still holds its earlier content.
            if (name == "000e08aaaa01.xml") {
                EXPECT_EQ(ReadWholeFile(item.path().string()), "earlier");
                continue;
            }
            // Anything else must be a .export- directory open to its owner alone, holding only the
            // new profile, which already has the served file's mode.
            EXPECT_TRUE(item.is_directory()) << name;
            EXPECT_EQ(name.rfind(".export-", 0), 0u) << name;
            EXPECT_EQ(item.status().permissions() & fs::perms::all, fs::perms::owner_all) << name;
            std::size_t inside = 0;
            for (const auto& file : fs::directory_iterator(item.path())) {
                ++inside;
                EXPECT_EQ(file.status().permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            }
            EXPECT_EQ(inside, 1u);
        }
        return true;
    };
    // ExportProfiles is called directly so that the callback can look into out in the middle of
    // the export.
    const TProfileExport result =
        ExportProfiles(Folder.string(), (Folder / "out").string(), TProfileNaming::ByMac, look);
    EXPECT_EQ(looked, 1u);
    ASSERT_EQ(result.Written.size(), 1u);
    // After the rename, the served name holds the new profile with the old mode, and the export's
    // directory is gone.
    EXPECT_EQ(fs::status(served).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(ReadWholeFile(served.string()), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "out"), fs::directory_iterator()), 1);
}

// The adapter's profile with one setting changed, written where the web
// server serves it.
std::string ChangedProfile(const std::string& profile)
{
    // Replaces the simulator's default proxy value. A profile without that value comes back
    // unchanged, which the caller's ASSERT catches.
    const std::string from = "<Proxy_1_>value 177</Proxy_1_>";
    std::string changed = profile;
    const auto at = changed.find(from);
    if (at != std::string::npos)
        changed.replace(at, from.size(), "<Proxy_1_>sip.resynced.example</Proxy_1_>");
    return changed;
}

TEST_F(ProvisioningCli, ResyncFetchesTheProfileFromAWebServerAndChecksIt)
{
    if (!TWebServerProcess::Installed())
        GTEST_SKIP() << "lighttpd is not installed at " << TWebServerProcess::Program << " (dev.sh installs it)";
    TSimulatorProcess adapter(DOVRANI_SIMULATOR, {"--mac", "000E08CCCC03"});
    // This one leaves Proxy_1_ (field 40328) as it is.
    TSimulatorProcess stubborn(DOVRANI_SIMULATOR, {"--mac", "000E08DDDD04", "--ignore", "40328"});
    Fetch(adapter, "Target");
    const std::string profile = ChangedProfile(Run({"profile", "Target"}).Out);
    ASSERT_NE(profile.find("sip.resynced.example"), std::string::npos) << profile;
    ReplaceFileContent((Folder / "out/000e08cccc03.xml").string(), profile);
    ReplaceFileContent((Folder / "out/000e08dddd04.xml").string(), profile);
    // out and both profiles are made readable by others, so the web server can read them whatever
    // user it runs as.
    fs::permissions(Folder / "out", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Folder / "out/000e08cccc03.xml", fs::perms::others_read, fs::perm_options::add);
    fs::permissions(Folder / "out/000e08dddd04.xml", fs::perms::others_read, fs::perm_options::add);
    TWebServerProcess server((Folder / "out").string(), Folder.string());

    // One URL for every adapter: each fills in its own MAC address.
    const std::string url = server.Url() + "/$MA.xml";
    // --check compares the adapter with the profile file after the resync is accepted, waiting up
    // to 10 s for the settings to take.
    TCliResult resync = Run({"resync", adapter.Address(), url, "--check", "out/000e08cccc03.xml", "--wait", "10"});
    EXPECT_EQ(resync.Status, 0) << resync.Err;
    EXPECT_EQ(resync.Out.rfind("The adapter accepted the resync from " + url + "\n", 0), 0u) << resync.Out;
    EXPECT_NE(resync.Out.find("settings of the profile took\n"), std::string::npos) << resync.Out;
    Fetch(adapter, "After");
    // A fresh fetch after the resync gives back exactly the changed profile.
    EXPECT_EQ(Run({"profile", "After"}).Out, profile);

    // stubborn keeps its proxy, so after 2 s the check fails with status 1 and names that setting.
    resync = Run({"resync", stubborn.Address(), url, "--check", "out/000e08dddd04.xml", "--wait", "2"});
    EXPECT_EQ(resync.Status, 1) << resync.Err;
    EXPECT_NE(resync.Out.find("  Proxy_1_: the adapter has \"value 177\", the profile \"sip.resynced.example\"\n"
                              "1 setting of the profile did not take within 2 s\n"),
              std::string::npos)
        << resync.Out;
}

TEST_F(ProvisioningCli, ResyncSendsTheUrlEncodedAndFailsWhenRefused)
{
    TScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
    // The URL goes after /admin/resync?. Space, %, # and non-ASCII bytes are percent-encoded,
    // while the scheme's case and the characters : / $ ? & = are kept.
    TCliResult resync = Run({"resync", peer.Address(), "HTTP://prov.example.net:8080/a b%/$MA.xml?x=1&y=\xC3\xA9#f"});
    EXPECT_EQ(resync.Status, 0) << resync.Err;
    ASSERT_EQ(peer.Received().size(), 1u);
    EXPECT_EQ(peer.Received()[0].substr(0, peer.Received()[0].find("\r\n")),
              "GET /admin/resync?HTTP://prov.example.net:8080/a%20b%25/$MA.xml?x=1&y=%C3%A9%23f HTTP/1.1");

    // Against a simulator answering 404, the resync fails with status 1, and the error names the
    // request path and the status.
    TSimulatorProcess refusing(DOVRANI_SIMULATOR, {"--status", "404"});
    resync = Run({"resync", refusing.Address(), "tftp://127.0.0.1/p.xml"});
    EXPECT_EQ(resync.Status, 1);
    EXPECT_EQ(resync.Err, "dovrani-cli: The adapter did not accept the resync: /admin/resync?tftp://127.0.0.1/p.xml answered 404 Not Found\n");

    // An ftp URL, a URL with an empty or missing host and a bare path are each refused as usage
    // errors, while tftp was accepted above.
    for (const char* url : {"ftp://127.0.0.1/p.xml", "http://", "http:///p.xml", "/p.xml"})
        EXPECT_EQ(Run({"resync", refusing.Address(), url}).Status, 2) << url;
    // --wait without --check is refused as well.
    EXPECT_EQ(Run({"resync", refusing.Address(), "http://127.0.0.1/p.xml", "--wait", "3"}).Status, 2);
}

} // namespace

namespace {

// MacFileStem takes twelve hex digits, bare or grouped by colons, hyphens or dots, and lowercases
// them. A wrong count, a non-hex character, spaces or a path give an empty stem.
TEST(ProfileFileNames, MacAddressesAsTheAdaptersAskForThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"000E08DF60AE", "000e08df60ae"}, {"00:0e:08:DF:60:AE", "000e08df60ae"}, {"00-0E-08-DF-60-AE", "000e08df60ae"},
        {"000e.08df.60ae", "000e08df60ae"}, {"", ""}, {"000E08DF60A", ""}, {"000E08DF60AEF", ""},
        {"000E08DF60AG", ""}, {"00 0E 08 DF 60 AE", ""}, {"../../etc/x", ""},
    };
    for (const auto& [shown, stem] : cases)
        EXPECT_EQ(MacFileStem(shown), stem) << shown;
}

} // namespace
