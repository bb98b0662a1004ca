// The Adapters menu: the folder's Adapters.list in the window, choosing an
// adapter, Back Up All with its progress and Cancel, the Adapters… table,
// and the question before an entry is written to another adapter than its
// own. Simulator processes on 127.0.0.1 stand for the adapters.
#include "BoxScript.h"
#include "ClosedPort.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <unistd.h>

namespace {

class AdaptersWindow : public WindowFixture {
protected:
    // The menu's adapter items, in order.
    std::vector<QAction*> AdapterItems() const
    {
        std::vector<QAction*> items;
        for (QAction* action : Form->AdaptersMenuBar->actions()) {
            if (action == Form->AdaptersEnd)
                break;
            items.push_back(action);
        }
        return items;
    }
};

TEST_F(AdaptersWindow, WithoutAListTheMenuHoldsItsCommandsOnly)
{
    Start();
    EXPECT_EQ(Form->AdaptersMenuBar->title(), "&Adapters");
    EXPECT_TRUE(AdapterItems().empty());
    EXPECT_FALSE(Form->BackUpAllAction->isEnabled());
    EXPECT_EQ(Form->windowTitle(), "Dovrani");
}

TEST_F(AdaptersWindow, ChoosingAnAdapterMakesItTheCurrentOne)
{
    WriteFile(WorkDir / "Adapters.list", "# office\nfront 127.0.0.2\nback 127.0.0.3:8080 /admin/voice/advanced\n");
    WriteFile(WorkDir / "front.Sipura", "1=a\r\n");
    Start();
    auto items = AdapterItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text(), "front (127.0.0.2)");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(Form->BackUpAllAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(Form->EntryList->item(0)->toolTip().contains("front (127.0.0.2)"), true);

    items[1]->trigger();
    EXPECT_EQ(Form->DeviceAddress, "127.0.0.3:8080");
    EXPECT_EQ(Form->DevicePage, "/admin/voice/advanced");
    EXPECT_EQ(Form->windowTitle(), "Dovrani — back (127.0.0.3:8080)");
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());

    // The list is watched: a line added shows as an item.
    WriteFile(WorkDir / "Adapters.list", "# office\nfront 127.0.0.2\nback 127.0.0.3:8080 /admin/voice/advanced\n"
                                         "side 127.0.0.4\n");
    for (int i = 0; i < 200 && AdapterItems().size() != 3; ++i)
        QTest::qWait(10);
    EXPECT_EQ(AdapterItems().size(), 3u);
}

// Every adapter is backed up; the result of each is shown, and the rows
// follow the entries made.
TEST_F(AdaptersWindow, BackUpAllShowsWhatBecameOfEachAdapter)
{
    TSimulatorProcess front(DOVRANI_SIMULATOR);
    TClosedPort dead;
    WriteFile(WorkDir / "Adapters.list", "front " + front.Address() + "\ndead " + dead.Address() + "\n");
    Start();
    TBoxScript script;
    Form->BackUpAllAction->trigger();
    ASSERT_FALSE(script.Boxes.empty());
    const TBoxRequest& box = script.Boxes.back();
    EXPECT_EQ(box.Text, "Backed up 1 of 2 adapters; 0 changed; 1 new; 1 failed");
    EXPECT_NE(box.Extras.Informative.find("ok front " + front.Address() + ": new"), std::string::npos)
        << box.Extras.Informative;
    EXPECT_NE(box.Extras.Informative.find("FAILED dead " + dead.Address() + ": Unable to get configuration"),
              std::string::npos) << box.Extras.Informative;
    EXPECT_FALSE(box.Extras.ShowDetails);  // nothing changed
    EXPECT_TRUE(std::filesystem::exists(WorkDir / "front.Sipura"));
    ASSERT_EQ(Form->EntryCount(), 1);
    EXPECT_EQ(Form->EntryName(0), "front");

    // The table shows the list with what the kept page and the run tell.
    OnNextModal([&](QWidget* dialog) {
        auto* table = dialog->findChild<QTableWidget*>("AdaptersTable");
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(table->item(0, 0)->text(), "front");
        EXPECT_EQ(table->item(0, 2)->text(), "SPA-3000");
        EXPECT_EQ(table->item(0, 4)->text(), "000E08123456");
        EXPECT_EQ(table->item(0, 6)->text(), "new");
        EXPECT_TRUE(table->item(1, 6)->text().startsWith("failed: "));
        EXPECT_EQ(table->item(1, 5)->text(), "");
        dialog->close();
    });
    Form->AdaptersDialogAction->trigger();

    // A changed adapter's settings are listed under Show details.
    std::string entry = ReadFile(WorkDir / "front.Sipura");
    entry.insert(entry.find('=') + 1, "was");
    WriteFile(WorkDir / "front.Sipura", entry);
    Form->BackUpAllAction->trigger();
    const TBoxRequest changed = script.Boxes.back();
    EXPECT_EQ(changed.Text, "Backed up 1 of 2 adapters; 1 changed; 1 failed");
    ASSERT_TRUE(changed.Extras.ShowDetails);
    changed.Extras.ShowDetails();
    const std::string details = script.Boxes.back().Extras.Informative;
    EXPECT_EQ(script.Boxes.back().Text, "Settings changed since the last backup");
    EXPECT_EQ(details.rfind("front " + front.Address() + ": 1 setting changed\n  ", 0), 0u) << details;
    EXPECT_NE(details.find(": \"was"), std::string::npos) << details;
}

// Cancel starts no more adapters; those under way end and are counted.
TEST_F(AdaptersWindow, CancelStopsAfterTheAdaptersUnderWay)
{
    TSimulatorProcess slow(DOVRANI_SIMULATOR, {"--delay", "800"});
    std::string list;
    for (int i = 0; i < 6; ++i)
        list += "a" + std::to_string(i) + " " + slow.Address() + "\n";
    WriteFile(WorkDir / "Adapters.list", list);
    Start();
    TBoxScript script;
    bool sawProgress = false;
    OnNextModal([&](QWidget* window) {
        auto* progress = qobject_cast<QProgressDialog*>(window);
        ASSERT_NE(progress, nullptr);
        // Four adapters under way at once, the other two waiting.
        for (int i = 0; i < 500 && !progress->labelText().contains("Reading a3"); ++i)
            QTest::qWait(10);
        sawProgress = progress->labelText().startsWith("Backed up 0 of 6");
        progress->findChild<QPushButton*>()->click();
    });
    Form->BackUpAllAction->trigger();
    EXPECT_TRUE(sawProgress);
    ASSERT_FALSE(script.Boxes.empty());
    EXPECT_EQ(script.Boxes.back().Text, "Stopped: backed up 4 of 6 adapters; 0 changed; 4 new; 2 not asked");
    EXPECT_FALSE(std::filesystem::exists(WorkDir / "a5.Sipura"));
}

// An entry whose listed adapter is not the current one is written only
// after a question naming both; No (as Escape) writes nothing.
TEST_F(AdaptersWindow, WritingToAnotherAdapterAsksFirst)
{
    WriteFile(WorkDir / "Adapters.list", "front 127.0.0.2\n");
    WriteFile(WorkDir / "front.Sipura", "1=a\r\n");
    Start();
    Form->DeviceAddress = "127.0.0.7";
    TBoxScript script;
    script.Answers.push_back(TAnswer::None);
    Form->SendEntry(0);
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, "front was read from 127.0.0.2; write it to 127.0.0.7?");
    EXPECT_EQ(script.Boxes[0].Extras.Default, TAnswer::No);
    EXPECT_EQ(ReadFile(WorkDir / "front.Sipura"), "1=a\r\n");
}

} // namespace
