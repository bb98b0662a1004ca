// Adapters > "Apply Profile to Adapters…": the dialog previews a profile on
// scripted adapters of loopback addresses, asks once, writes each adapter
// that changes once and shows what became of each; Cancel starts no more
// adapters; the window opens it with its list's adapters.
#include "BoxScript.h"
#include "ProfilePages.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "TwoModelPages.h"
#include "WindowFixture.h"
#include "dialogs/ApplyProfileDialog.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder with the two-setting profile written as new.xml, and
// builds dialogs from Host, which turns scripted peers into the adapter lines a window would pass.
class ApplyProfileDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the temporary folder there is nowhere to keep entries or the profile, so the
        // test stops here.
        ASSERT_TRUE(Root.isValid());
        Folder = Root.path().toStdString();
        // The profile is written before any test body runs, so every test can point ProfileEdit at
        // Folder + "/new.xml".
        ReplaceFileContent(Folder + "/new.xml", TwoSettingProfile);
    }

    TApplyProfileHost Host(const std::vector<const TScriptedPeer*>& peers, const std::vector<std::string>& names)
    {
        TApplyProfileHost host;
        host.Folder = Folder;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            TAdapterLine line;
            line.Number = i + 1;
            line.Name = names[i];
            line.Address = peers[i]->Address();
            host.Adapters.push_back(line);
        }
        host.DefaultPage = "/admin/advanced";
        // EntriesShown counts each time the dialog tells its host that entries were written, so
        // tests can check it happens once per run.
        host.EntriesChanged = [this] { ++EntriesShown; };
        return host;
    }

    // Polls for up to 500 × 20 ms, about ten seconds, letting queued events and replies run
    // between checks; a run still going after that fails the test.
    static void WaitForTheRun(TApplyProfileDialog& dialog)
    {
        for (int i = 0; i < 500 && dialog.Running(); ++i)
            QTest::qWait(20);
        ASSERT_FALSE(dialog.Running());
    }

    std::string Read(const std::string& file) const { return ReadWholeFile(Folder + "/" + file); }
    // Takes an entry name without its .Sipura suffix and lists the earlier versions kept for that
    // entry file.
    std::vector<TEntryVersion> Versions(const std::string& name) const
    {
        return TEntryVersions(Folder).List(name + ".Sipura");
    }

    // The folder and all it holds go away when the fixture is destroyed.
    QTemporaryDir Root;
    std::string Folder;
    int EntriesShown = 0;
};

TEST_F(ApplyProfileDialog, PreviewsThenWritesEachAdapterThatChangesOnce)
{
    TThreeAdapters adapters;
    // The binding's order must match TThreeAdapters: the before and after pages of front and back,
    // the page of the one already as asked, then the three peers.
    auto& [frontBefore, frontAfter, backBefore, backAfter, done, front, back, third] = adapters;
    TBoxScript boxes;

    // The third peer is listed as "done", the adapter whose settings already match the profile.
    TApplyProfileDialog dialog(Host({&front, &back, &third}, {"front", "back", "done"}));
    ASSERT_EQ(dialog.AdapterList->count(), 3);
    EXPECT_EQ(dialog.AdapterList->item(1)->text(), QString::fromStdString("back (" + back.Address() + ")"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog.AdapterList->item(i)->checkState(), Qt::Checked);
    // Apply stays off until a preview has found something to write.
    EXPECT_FALSE(dialog.ApplyButton->isEnabled());

    dialog.ProfileEdit->setText(QString::fromStdString(Folder + "/new.xml"));
    QTest::mouseClick(dialog.PreviewButton, Qt::LeftButton);
    WaitForTheRun(dialog);
    EXPECT_EQ(dialog.Report->toPlainText().toStdString(),
              "front: Proxy_1_: sip.old.example -> sip.new.example\n"
              "front: Line_Enable_1_: yes -> no\n"
              "back: Proxy_1_: sip.old.example -> sip.new.example\n"
              "back: Line_Enable_1_: already as asked\n"
              "done: Proxy_1_: already as asked\n"
              "done: Line_Enable_1_: already as asked\n"
              "2 adapters to change; 1 unchanged; 0 failed. Apply writes the changes");
    EXPECT_TRUE(dialog.ApplyButton->isEnabled());
    // One notice after the preview: reading the adapters stored each page as its entry.
    EXPECT_EQ(EntriesShown, 1);
    // The preview kept each adapter as its entry; nothing was written yet.
    EXPECT_EQ(Read("front.Sipura"), EntryOfPage(frontBefore));
    // So far each adapter has had one request, the preview's read.
    EXPECT_EQ(front.Received().size(), 1u);

    // The single confirmation is answered Yes; its default is No, checked below.
    boxes.Answers = {TAnswer::Yes};
    QTest::mouseClick(dialog.ApplyButton, Qt::LeftButton);
    WaitForTheRun(dialog);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "Write these changes to 2 adapters?");
    EXPECT_EQ(boxes.Boxes[0].Extras.Default, TAnswer::No);

    const std::string report = dialog.Report->toPlainText().toStdString();
    EXPECT_NE(report.find("front: changed 2 settings; before: front@"), std::string::npos) << report;
    EXPECT_NE(report.find("back: changed 1 setting; before: back@"), std::string::npos) << report;
    EXPECT_NE(report.find("done: unchanged\nChanged 2 of 3 adapters; 1 unchanged; 0 failed"), std::string::npos)
        << report;
    EXPECT_EQ(dialog.ProgressLabel->text().toStdString(), "Changed 2 of 3 adapters; 1 unchanged; 0 failed");
    EXPECT_FALSE(dialog.ApplyButton->isEnabled());
    // The apply run sends a second notice, once for all the entries it rewrote.
    EXPECT_EQ(EntriesShown, 2);

    // One POST each of the adapter's own fields with the settings set.
    ASSERT_EQ(front.Received().size(), 4u);
    // After the preview read, apply reads the page again before posting, so the second request is
    // a GET and the third the POST.
    EXPECT_EQ(front.Received()[1].rfind("GET ", 0), 0u) << front.Received()[1];
    EXPECT_EQ(front.Received()[2].rfind("POST /admin/apply.spa HTTP/1.0\r\n", 0), 0u) << front.Received()[2];
    EXPECT_EQ(RequestBody(front.Received()[2]), "100=Front&101=sip.new.example&102=0&103=.5");
    ASSERT_EQ(back.Received().size(), 4u);
    EXPECT_EQ(RequestBody(back.Received()[2]), "700=Back&701=sip.new.example&702=0&703=.5");
    // The adapter already as asked is neither read again nor written by apply.
    EXPECT_EQ(third.Received().size(), 1u);

    // The entries hold the states after, their newest versions those before.
    EXPECT_EQ(Read("front.Sipura"), EntryOfPage(frontAfter));
    auto versions = Versions("front");
    // Exactly one version: the state before, kept when apply overwrote the entry.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(TEntryVersions(Folder).Read("front.Sipura", versions[0].Name), EntryOfPage(frontBefore));
    EXPECT_EQ(Read("back.Sipura"), EntryOfPage(backAfter));
    EXPECT_EQ(Read("done.Sipura"), EntryOfPage(done));
    // An unchanged entry is not rewritten, so no version of it is kept.
    EXPECT_TRUE(Versions("done").empty());
}

TEST_F(ApplyProfileDialog, OnlyCheckedAdaptersAreReadNoWritesNothingAndCancelStartsNoMore)
{
    const std::string before = ProfilePage(100, "sip.old.example", "yes", "Front");
    TScriptedPeer front({{{ModelPageAnswer(before)}}, {{ModelPageAnswer(before)}}}, 0, "127.0.0.2");
    TScriptedPeer back({}, 0, "127.0.0.3");
    TBoxScript boxes;
    auto host = Host({&front, &back}, {"front", "back"});
    // One job means one adapter at a time.
    host.Jobs = 1;
    TApplyProfileDialog dialog(std::move(host));
    dialog.ProfileEdit->setText(QString::fromStdString(Folder + "/new.xml"));

    // An unchecked adapter is not asked.
    dialog.AdapterList->item(1)->setCheckState(Qt::Unchecked);
    dialog.StartPreview();
    WaitForTheRun(dialog);
    EXPECT_TRUE(back.Received().empty());
    // Only the checked adapter became an item of work.
    EXPECT_EQ(dialog.Work().size(), 1u);

    // No to the question writes nothing; changing the choice of adapters
    // asks for a new preview.
    boxes.Answers = {TAnswer::No};
    dialog.StartApply();
    // Answering No returns without starting a run, and no request reaches the adapter.
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(front.Received().size(), 1u);
    dialog.AdapterList->item(1)->setCheckState(Qt::Checked);
    // A changed choice of adapters makes the preview stale, so Apply turns off.
    EXPECT_FALSE(dialog.ApplyButton->isEnabled());

    // Cancel while the first adapter is read: the second is never started.
    TScriptedPeer slow({{{}, true, ModelPageAnswer(before)}}, 0, "127.0.0.4");
    TScriptedPeer last({}, 0, "127.0.0.5");
    auto oneAtATime = Host({&slow, &last}, {"slow", "last"});
    // With one job, last cannot start while slow is under way, so Cancel reaches it before it is
    // asked.
    oneAtATime.Jobs = 1;
    TApplyProfileDialog stopped(std::move(oneAtATime));
    stopped.ProfileEdit->setText(QString::fromStdString(Folder + "/new.xml"));
    stopped.StartPreview();
    for (int i = 0; i < 500 && slow.Received().empty(); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(slow.Received().empty());
    ASSERT_TRUE(stopped.CancelButton->isEnabled());
    QTest::mouseClick(stopped.CancelButton, Qt::LeftButton);
    // The label changes as soon as Cancel is pressed, before the adapter under way has answered.
    EXPECT_NE(stopped.ProgressLabel->text().indexOf("stopping after the adapters under way"), -1);
    slow.SendLate();
    WaitForTheRun(stopped);
    EXPECT_TRUE(last.Received().empty());
    // The adapter under way is finished and counted; the one never started is counted as not read.
    EXPECT_EQ(stopped.ProgressLabel->text().toStdString(), "Stopped: 1 adapter to change; 0 unchanged; 0 failed; 1 not read");
    EXPECT_FALSE(stopped.ApplyButton->isEnabled());
}

// A setting no adapter has is a mistake: the preview names it once, with the
// nearest name the adapters have, and Apply stays off.
TEST_F(ApplyProfileDialog, ASettingNoAdapterHasKeepsApplyOff)
{
    // The two adapters use different field numbers, 100 and 700, but share the setting names.
    TScriptedPeer front({{{ModelPageAnswer(ProfilePage(100, "a", "yes", "F"))}}}, 0, "127.0.0.2");
    TScriptedPeer back({{{ModelPageAnswer(ProfilePage(700, "b", "yes", "B"))}}}, 0, "127.0.0.3");
    // The profile holds Proxy_1_, which both adapters have, and Proxy_1, which neither has.
    ReplaceFileContent(Folder + "/typo.xml", "<flat-profile><Proxy_1_>x</Proxy_1_><Proxy_1>y</Proxy_1></flat-profile>");
    TApplyProfileDialog dialog(Host({&front, &back}, {"front", "back"}));
    dialog.ProfileEdit->setText(QString::fromStdString(Folder + "/typo.xml"));
    dialog.StartPreview();
    WaitForTheRun(dialog);
    EXPECT_EQ(dialog.Report->toPlainText().toStdString(),
              "Proxy_1: no adapter has it; did you mean Proxy_1_?\n"
              "front: Proxy_1_: a -> x\n"
              "back: Proxy_1_: b -> x\n"
              "2 adapters to change; 0 unchanged; 0 failed; 1 setting no adapter has: nothing will be written");
    // Even with two adapters to change, one unknown setting keeps Apply off.
    EXPECT_FALSE(dialog.ApplyButton->isEnabled());
    EXPECT_EQ(front.Received().size(), 1u);
    EXPECT_EQ(back.Received().size(), 1u);
}

TEST_F(ApplyProfileDialog, AProfileThatCantBeReadIsShownAndNothingIsAsked)
{
    TScriptedPeer front({}, 0, "127.0.0.2");
    TBoxScript boxes;
    // The profile is cut off inside an element, so it cannot be parsed.
    ReplaceFileContent(Folder + "/bad.xml", "<flat-profile><Proxy_1_>");
    TApplyProfileDialog dialog(Host({&front}, {"front"}));
    dialog.ProfileEdit->setText(QString::fromStdString(Folder + "/bad.xml"));
    dialog.StartPreview();
    // The profile is read before any run starts, so a bad file starts none.
    EXPECT_FALSE(dialog.Running());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Kind, TMsgKind::Error);
    // The error begins with the profile's path.
    EXPECT_EQ(boxes.Boxes[0].Text.rfind(Folder + "/bad.xml: Cannot read the profile", 0), 0u) << boxes.Boxes[0].Text;
    EXPECT_TRUE(front.Received().empty());
}

class ApplyProfileWindow : public WindowFixture {};

TEST_F(ApplyProfileWindow, TheAdaptersMenuOpensItWithTheListsAdapters)
{
    Start();
    // With no Adapters.list the command is off.
    EXPECT_FALSE(Form->ApplyProfileAction->isEnabled());
    // Stopping and starting again makes the window read the list just written.
    Stop();
    WriteFile(WorkDir / "Adapters.list", "front 127.0.0.2\nback 127.0.0.3 /admin/voice/advanced\n");
    Start();
    ASSERT_TRUE(Form->ApplyProfileAction->isEnabled());
    EXPECT_EQ(Form->ApplyProfileAction->text(), "Apply &Profile to Adapters…");
    QStringList shown;
    // The zero-delay timer fires inside the modal dialog's event loop, because trigger below does
    // not return until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TApplyProfileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->AdapterList->count(); ++i)
            shown << dialog->AdapterList->item(i)->text();
        dialog->CloseButton->click();
    });
    Form->ApplyProfileAction->trigger();
    // The page given on back's line does not appear in the item's text.
    EXPECT_EQ(shown, QStringList({"front (127.0.0.2)", "back (127.0.0.3)"}));
}

// Adapters sharing a password ask for it once in the dialog's run, as in
// Back Up All: each is read and kept as its entry.
TEST_F(ApplyProfileWindow, AdaptersSharingAPasswordAskForItOnce)
{
    std::vector<std::unique_ptr<TSimulatorProcess>> adapters;
    std::string list;
    for (int i = 0; i < 3; ++i) {
        adapters.push_back(
            std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR, std::vector<std::string>{"--password", "Shared-9"}));
        list += "a" + std::to_string(i) + " " + adapters.back()->Address() + "\n";
    }
    WriteFile(WorkDir / "Adapters.list", list);
    WriteFile(WorkDir / "new.xml", TwoSettingProfile);
    Start();
    TBoxScript script;
    // Only one login answer is scripted, so a second login box would fail the test.
    script.Logins = {TLoginAnswer{"admin", "Shared-9", false}};
    OnNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<TApplyProfileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->ProfileEdit->setText("new.xml");
        dialog->PreviewButton->click();
        for (int i = 0; i < 500 && dialog->Running(); ++i)
            QTest::qWait(20);
        dialog->CloseButton->click();
    });
    Form->ApplyProfileAction->trigger();
    // Three adapters, one question for the shared password.
    EXPECT_EQ(script.LoginRequests.size(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(WorkDir / ("a" + std::to_string(i) + ".Sipura"))) << i;
}

} // namespace
