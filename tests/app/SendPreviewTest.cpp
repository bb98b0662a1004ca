// Writing an entry to the adapter first shows what the write would do: how
// many settings change, which of the entry's the adapter doesn't know, the
// adapter's own description, the details on request, and a warning with the
// default answer No for an entry that looks made for another model.
#include "BoxScript.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"

#include "dialogs/CompareView.h"

#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

#include <chrono>
#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SendPreview : public WindowFixture {
protected:
    // Makes the entry "Home" from the simulator's page.
    void FetchHome(TBoxScript& script)
    {
        script.Names = {"Home"};
        RunHandler([&] { Form->CreateEntry(); });
        ASSERT_FALSE(ReadFile(WorkDir / "Home.Sipura").empty());
    }
};

TEST_F(SendPreview, CountsWhatWouldChangeAndShowsTheDetails)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    Start();
    Form->DeviceAddress = simulator.Address();
    TBoxScript script;
    FetchHome(script);

    // Unchanged: nothing would change.
    script.Answers = {TAnswer::No};
    RunHandler([&] { Form->SendEntry(0); });
    ASSERT_EQ(script.Boxes.size(), 1u);
    TBoxRequest box = script.Boxes[0];
    EXPECT_EQ(box.Kind, TMsgKind::Confirmation);
    EXPECT_EQ(box.Text,
              "Are you sure you want to overwrite your current Sipura configuration with the Home configuration");
    EXPECT_EQ(box.Extras.Default, TAnswer::Yes);
    EXPECT_EQ(box.Extras.Informative,
              "The adapter already has this configuration\nAdapter: SPA-3000, software version 3.1.20(GW)");
    EXPECT_EQ(Form->StatusText(), "Sipura configuration copied to Home");

    // Two plain settings changed, and one the adapter doesn't know.
    TSipura entry;
    entry.LoadFromFile("Home.Sipura");
    int changed = 0;
    for (auto& field : entry.Values)
        if (!field.Options && changed < 2 && !field.Value.empty()
            && field.Value.find_first_not_of('*') != std::string::npos) {  // not a masked password
            field.Value += "-changed";
            ++changed;
        }
    entry.Values.Add("no-such-setting").Value = "1";
    entry.SaveToFile("Home.Sipura");
    script.Boxes.clear();
    int detailRows = -1;
    SetBoxAnswerer([&](const TBoxRequest& request) {
        script.Boxes.push_back(request);
        OnNextModal([&](QWidget* window) {
            if (auto* dialog = qobject_cast<TCompareDialog*>(window)) {
                detailRows = dialog->View->ShownRows();
                EXPECT_TRUE(dialog->View->OnlyDifferences->isChecked());
            }
            static_cast<QDialog*>(window)->reject();
        });
        request.Extras.ShowDetails();
        return TAnswer::No;
    });
    RunHandler([&] { Form->SendEntry(0); });
    ASSERT_EQ(script.Boxes.size(), 1u);
    box = script.Boxes[0];
    EXPECT_EQ(box.Kind, TMsgKind::Confirmation);
    EXPECT_EQ(box.Extras.Informative,
              "2 settings will change\n1 settings of this entry are unknown to this adapter\n"
              "Adapter: SPA-3000, software version 3.1.20(GW)");
    EXPECT_EQ(detailRows, 3);  // the two changed and the unknown one
}

// A page of two settings, and an entry sharing one of its ten with it:
// under nine in ten.
const std::string TwoSettingsPage =
    "<html><body><form><input type=\"text\" name=\"46\" value=\"a\"><input type=\"text\" name=\"47\" "
    "value=\"b\"></form></body></html>";
const std::string TwoSettingsAnswer =
    "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(TwoSettingsPage.size()) + "\r\n\r\n" + TwoSettingsPage;
const std::string OtherModelEntry =
    "46=a\r\nx0=1\r\nx1=1\r\nx2=1\r\nx3=1\r\nx4=1\r\nx5=1\r\nx6=1\r\nx7=1\r\nx8=1\r\n";

TEST_F(SendPreview, AnEntryForAnotherModelIsAWarningWhoseDefaultIsNo)
{
    const std::string& entry = OtherModelEntry;
    WriteFile(WorkDir / "Other.Sipura", entry);
    Start();
    TScriptedPeer device(TwoSettingsAnswer);
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Answers = {TAnswer::No};

    RunHandler([&] { Form->SendEntry(0); });

    ASSERT_EQ(script.Boxes.size(), 1u);
    const TBoxRequest& box = script.Boxes[0];
    EXPECT_EQ(box.Kind, TMsgKind::Warning);
    EXPECT_EQ(box.Extras.Default, TAnswer::No);
    EXPECT_TRUE(Contains(box.Extras.Informative,
                         "only 1 of its 10 settings are among the 2 settings of this adapter"))
        << box.Extras.Informative;
    EXPECT_TRUE(Contains(box.Extras.Informative, "9 settings of this entry are unknown to this adapter"));
    EXPECT_EQ(device.Received().size(), 1u);
    EXPECT_EQ(ReadFile(WorkDir / "Other.Sipura"), entry);
}

// The question says one thing: an entry sharing no setting with the adapter
// is never one the adapter "already has"; it is offered by setting name.
TEST_F(SendPreview, AnEntryForAnotherModelIsNeverAlreadyOnTheAdapter)
{
    const struct {
        std::string Entry;
        std::string Informative;
    } cases[] = {
        {"x0=1\r\nx1=1\r\n",
         "This entry may be for another model: only 0 of its 2 settings are among the 2 settings of this adapter.\n"
         "Write by Setting Name matches the entry's settings with this adapter's by their names\n"
         "2 settings of this entry are unknown to this adapter"},
        {"46=a\r\nx0=1\r\nx1=1\r\n",
         "This entry may be for another model: only 1 of its 3 settings are among the 2 settings of this adapter.\n"
         "None of the 1 settings this adapter shares with the entry will change\n"
         "Write by Setting Name matches the entry's settings with this adapter's by their names\n"
         "2 settings of this entry are unknown to this adapter"},
        {"46=a\r\n47=b\r\n", "The adapter already has this configuration"},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        WriteFile(WorkDir / "Other.Sipura", c.Entry);
        TScriptedPeer device(TwoSettingsAnswer);
        Form->DeviceAddress = device.Address();
        if (Form->EntryCount() == 0)
            Form->AddEntry("Other");
        TBoxScript script;
        script.Answers = {TAnswer::No};
        RunHandler([&] { Form->SendEntry(0); });
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Extras.Informative, c.Informative);
        const bool other = c.Informative.find("another model") != std::string::npos;
        EXPECT_EQ(script.Boxes[0].Extras.Alternative, other ? "Write by Setting Name" : "");
    }
}

// The real warning box: Enter takes its default, No, and nothing is sent.
TEST_F(SendPreview, EnterOnTheRealWarningBoxSendsNothing)
{
    WriteFile(WorkDir / "Other.Sipura", OtherModelEntry);
    Start();
    // A write the box let through would find its answer, and a check after it.
    TScriptedPeer device({{{TwoSettingsAnswer}},
                          {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"}},
                          {{TwoSettingsAnswer}}});
    Form->DeviceAddress = device.Address();
    Form->SendCheckLimit = std::chrono::milliseconds(1500);
    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnNextModal([&](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            shown = box->text() + "\n" + box->informativeText();
            icon = box->icon();
        }
        QTest::keyClick(window, Qt::Key_Return);
    });

    RunHandler([&] { Form->SendEntry(0); });

    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(Contains(shown.toStdString(), "This entry may be for another model")) << shown.toStdString();
    ASSERT_EQ(device.Received().size(), 1u);
    EXPECT_EQ(device.Received()[0].rfind("GET /admin/advanced ", 0), 0u);
    EXPECT_EQ(ReadFile(WorkDir / "Other.Sipura"), OtherModelEntry);
    EXPECT_EQ(Form->StatusText(), "");
}

}  // namespace
