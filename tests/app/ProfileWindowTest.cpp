// The entry menu's provisioning profiles and the wrong-model warning's
// "Write by Setting Name", on pages of two models served by scripted peers.
#include "BoxScript.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "TwoModelPages.h"
#include "WindowFixture.h"

#include "commands/ProfileCommands.h"
#include "files/FileReplace.h"
#include "platform/ProgressBox.h"

#include <QAction>
#include <QMenu>

#include <filesystem>
#include <string>

namespace {

// Answers the file chooser with `path` while it lives.
class TFileScript {
public:
    // The installed answerer points at this object, so Requests fills only while it is in scope.
    // Every request is recorded and answered with the same path, and the destructor uninstalls the
    // answerer.
    explicit TFileScript(std::string path)
    {
        SetFileAnswerer([this, path](const TFileRequest& request) -> std::optional<std::string> {
            Requests.push_back(request);
            return path;
        });
    }
    ~TFileScript() { SetFileAnswerer({}); }
    std::vector<TFileRequest> Requests;
};

class ProfileWindow : public WindowFixture {
protected:
    // Makes the entry "Home" from a peer serving model A's page.
    void FetchHome(TBoxScript& script)
    {
        // The peer serves model A's page; the entry name comes from the script's Names.
        TScriptedPeer device(ModelPageAnswer(ModelA));
        Form->DeviceAddress = device.Address();
        script.Names = {"Home"};
        RunHandler([&] { Form->CreateEntry(); });
        // An ASSERT in a helper returns only from the helper, so the test body still continues
        // after a failure here.
        ASSERT_FALSE(ReadFile(WorkDir / "Home.Sipura").empty());
    }
};

TEST_F(ProfileWindow, ExportAndImportFromTheEntryMenu)
{
    Start();
    TBoxScript script;
    FetchHome(script);
    {
        // The inner scope uninstalls the chooser answer before the later steps.
        TFileScript file((WorkDir / "home.xml").string());
        RunHandler([&] { Form->ExportProfile(0); });
        ASSERT_EQ(file.Requests.size(), 1u);
        EXPECT_EQ(file.Requests[0].Mode, TFileMode::Save);
        // The suggested name is the entry's name plus ".xml", regardless of the path answered.
        EXPECT_EQ(file.Requests[0].Suggested, "Home.xml");
    }
    std::string profile = ReadFile(WorkDir / "home.xml");
    EXPECT_NE(profile.find("<Display_Name_1_>Front desk</Display_Name_1_>"), std::string::npos) << profile;
    EXPECT_EQ(Form->StatusText(), "Home exported to " + (WorkDir / "home.xml").string());

    // "Front desk" is 10 characters and is replaced by "Back door", so the import sees exactly one
    // changed setting.
    profile.replace(profile.find("Front desk"), 10, "Back door");
    WriteFile(WorkDir / "changed.xml", profile);
    {
        TFileScript file((WorkDir / "changed.xml").string());
        script.Names = {"Copy"};
        // The import asks for a new entry name, which the script answers with "Copy".
        RunHandler([&] { Form->ImportProfile(0); });
        EXPECT_EQ(file.Requests.at(0).Mode, TFileMode::Open);
    }
    // The streamed message is built only on failure, when Reports() is non-empty, so indexing [0]
    // there is valid.
    EXPECT_TRUE(script.Reports().empty()) << script.Reports()[0];
    ASSERT_EQ(Form->EntryCount(), 2);
    EXPECT_EQ(Form->EntryName(1), "Copy");
    std::string expected = ReadFile(WorkDir / "Home.Sipura");
    // The entry file stores the space as '+', so the expected copy is Home's file with that single
    // value swapped.
    expected.replace(expected.find("Front+desk"), 10, "Back+door");
    EXPECT_EQ(ReadFile(WorkDir / "Copy.Sipura"), expected);
    EXPECT_EQ(Form->StatusText(), "Profile imported into Copy: 1 setting changed");
}

TEST_F(ProfileWindow, AnEntryWithoutAKeptPageSaysSo)
{
    // An entry written by hand has no kept page, so the export reports an error instead of asking
    // for a file.
    WriteFile(WorkDir / "Old.Sipura", "1=a\r\n");
    Start();
    TBoxScript script;
    TFileScript file((WorkDir / "old.xml").string());
    RunHandler([&] { Form->ExportProfile(0); });
    EXPECT_TRUE(file.Requests.empty());
    ASSERT_EQ(script.Reports().size(), 1u);
    EXPECT_EQ(script.Reports()[0], "no page is kept for Old: refresh it from its adapter.");
}

// The Entry menu's export of every entry for provisioning: the files
// profile --all writes, and a summary of what was skipped.
TEST_F(ProfileWindow, ExportProfilesForProvisioningWritesEachByMacAddress)
{
    // The simulator answers with the given MAC address, which later names the exported file.
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--mac", "000E08AAAA01"});
    Start();
    TBoxScript script;
    Form->DeviceAddress = simulator.Address();
    script.Names = {"Home"};
    RunHandler([&] { Form->CreateEntry(); });
    ASSERT_EQ(Form->EntryName(0), "Home");
    {
        TFileScript file((WorkDir / "one.xml").string());
        RunHandler([&] { Form->ExportProfile(0); });
    }
    // Old is added after Home, so the folder-wide export finds it and lists it as skipped.
    WriteFile(WorkDir / "Old.Sipura", "1=a\r\n");  // the export reads the folder

    const auto out = WorkDir / "provisioning";
    std::filesystem::create_directory(out);
    QAction* action = nullptr;
    // The action is found by its exact text, mnemonic and ellipsis included.
    for (QAction* item : Form->EntryMenuBar->actions())
        if (item->text() == QString::fromUtf8("Export Profiles for &Provisioning…"))
            action = item;
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    // Cleared so that only the summary box is counted.
    script.Boxes.clear();
    {
        TFileScript file(out.string());
        action->trigger();
        ASSERT_EQ(file.Requests.size(), 1u);
        EXPECT_EQ(file.Requests[0].Mode, TFileMode::Folder);
    }
    // The file is named by the lowercase MAC and matches the single export byte for byte.
    EXPECT_EQ(ReadFile(out / "000e08aaaa01.xml"), ReadFile(WorkDir / "one.xml"));
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Kind, TMsgKind::Notice);
    EXPECT_EQ(script.Boxes[0].Text, "1 profile written to " + out.string()
                                        + ", each named by its adapter's MAC address\n\nSkipped:\n"
                                          "Old: no page is kept: refresh it from its adapter");
    EXPECT_EQ(Form->StatusText(), "1 profile written to " + out.string());

    // With a list, its adapters only, as profile --all takes them.
    WriteFile(WorkDir / "Adapters.list", "Home " + simulator.Address() + "\n");
    script.Boxes.clear();
    {
        TFileScript file(out.string());
        action->trigger();
    }
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, "1 profile written to " + out.string()
                                        + ", each named by its adapter's MAC address; the adapters of "
                                          "Adapters.list only");
}

// Cancel while the profiles are written says how far the export came.
TEST_F(ProfileWindow, ACancelledExportSaysHowManyProfilesItWrote)
{
    Start();
    TBoxScript script;
    // Each simulator lives only until its entry is made.
    for (const char* mac : {"000E08AAAA01", "000E08AAAA02", "000E08AAAA03"}) {
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--mac", mac});
        Form->DeviceAddress = simulator.Address();
        script.Names = {std::string("Home") + mac};
        RunHandler([&] { Form->CreateEntry(); });
    }
    ASSERT_EQ(Form->EntryCount(), 3);
    const auto out = WorkDir / "provisioning";
    std::filesystem::create_directory(out);
    // By MAC address every entry is read first, then written: the fifth
    // step is the second profile written.
    SetProgressWatcher([](std::size_t done, std::size_t) { return done < 5; });
    script.Boxes.clear();
    {
        TFileScript file(out.string());
        RunHandler([&] { ExportProfilesForProvisioning(*Form); });
    }
    // Cleared so the cancel does not carry into later exports.
    SetProgressWatcher({});
    EXPECT_EQ(Form->StatusText(), "Cancelled after 2 of 3 profiles written to " + out.string());
    ASSERT_EQ(script.Boxes.size(), 1u);
    // rfind with position 0 checks only the prefix.
    EXPECT_EQ(script.Boxes[0].Text.rfind("Cancelled after 2 of 3 profiles", 0), 0u) << script.Boxes[0].Text;
    EXPECT_TRUE(std::filesystem::exists(out / "000e08aaaa02.xml"));
    EXPECT_FALSE(std::filesystem::exists(out / "000e08aaaa03.xml"));
}

TEST_F(ProfileWindow, TheWrongModelWarningWritesBySettingName)
{
    Start();
    TBoxScript script;
    FetchHome(script);
    // The page the adapter serves after the write, as the third answer.
    const std::string written =
        "<html><body><form><div class=\"tab-page\" id=\"Ext 1\"><table>"
        "<tr><td>Display Name:<td><input name=\"500\" value=\"Front desk\">"
        "<tr><td>Line Enable:<td><select name=\"501\"><option value=\"on\" selected>Yes</option>"
        "<option value=\"off\">No</option></select>"
        "<tr><td>Password:<td><input name=\"P502\" value=\"secret\">"
        "<tr><td>Only On B:<td><input name=\"503\" value=\"b\">"
        "<tr><td>SIP T1:<td><input name=\"504\" value=\".5\"></table></div></form></body></html>";
    // Another firmware's page, whose form posts elsewhere.
    TScriptedPeer device({{{ModelPageAnswer(ModelBNamed())}},
                          {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"}},
                          {{ModelPageAnswer(written)}}});
    Form->DeviceAddress = device.Address();
    script.Boxes.clear();
    // Alternative takes "Write by Setting Name" on the wrong-model warning, and Yes confirms the
    // write.
    script.Answers = {TAnswer::Alternative, TAnswer::Yes};
    RunHandler([&] { Form->SendEntry(0); });

    ASSERT_GE(script.Boxes.size(), 2u);
    EXPECT_EQ(script.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(script.Boxes[0].Extras.Alternative, "Write by Setting Name");
    EXPECT_EQ(script.Boxes[1].Text, "Are you sure you want to write the Home configuration to this adapter by setting name");
    EXPECT_EQ(script.Boxes[1].Extras.Informative,
              "3 settings matched by setting name, 3 will change\n1 settings of this entry are not on this adapter\n"
              "1 settings of this adapter are not in this entry\n"
              "1 settings left out (masked passwords, choices this adapter doesn't offer)\n"
              "Adapter: SPA-B, software version 2.0.1");
    ASSERT_GE(device.Received().size(), 2u);
    const std::string post = device.Received()[1];
    EXPECT_EQ(post.rfind("POST /admin/bsipura.spa HTTP/1.0\r\n", 0), 0u) << post;
    // The write posts every matched value by its setting name, the masked password field included.
    EXPECT_EQ(post.substr(post.find("\r\n\r\n") + 4), "500=Front+desk&501=on&P502=secret&503=b&504=.5");
    EXPECT_TRUE(script.Reports().empty());
}

} // namespace
