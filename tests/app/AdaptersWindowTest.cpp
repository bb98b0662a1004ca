// The Adapters menu: the folder's Adapters.list in the window, choosing an
// adapter, Back Up All with its progress and Cancel, the Adapters… table,
// and the question before an entry is written to another adapter than its
// own. Simulator processes on 127.0.0.1 stand for the adapters.
#include "BoxScript.h"
#include "ClosedPort.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"
#include "dialogs/AdaptersTableDialog.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {

// A cell of the Adapters table as shown.
QString Cell(QWidget* dialog, int row, int column)
{
    auto* table = dialog->findChild<QTableView*>("AdaptersTable");
    return table->model()->index(row, column).data().toString();
}

int Rows(QWidget* dialog)
{
    return dialog->findChild<QTableView*>("AdaptersTable")->model()->rowCount();
}

class AdaptersWindow : public WindowFixture {
protected:
    // The menu's adapter items, in order.
    std::vector<QAction*> AdapterItems() const
    {
        std::vector<QAction*> items;
        for (QAction* action : Form->AdaptersMenuBar->actions()) {
            if (action == Form->AdaptersDialogAction)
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

// A list with bad lines still shows every well-formed adapter; a notice
// above the entries names each bad line until the file is mended.
TEST_F(AdaptersWindow, BadLinesAreNamedAndHideNoAdapter)
{
    WriteFile(WorkDir / "Adapters.list", "front 127.0.0.2\nbroken\nback 127.0.0.3\nfront 127.0.0.4\n");
    Start();
    auto items = AdapterItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text(), "front (127.0.0.2)");
    EXPECT_EQ(items[1]->text(), "back (127.0.0.3)");
    EXPECT_TRUE(Form->BackUpAllAction->isEnabled());
    auto* notice = Form->findChild<QLabel*>("AdapterListNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isHidden());
    const QString text = notice->text();
    EXPECT_TRUE(text.startsWith("Adapters.list: 2 lines name no adapter and are left out:")) << text.toStdString();
    EXPECT_TRUE(text.contains("line 2: broken (expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found 1 word: broken)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("line 4: front 127.0.0.4 (the entry front is named on line 1 too")) << text.toStdString();

    WriteFile(WorkDir / "Adapters.list", "front 127.0.0.2\nback 127.0.0.3\nside 127.0.0.4\n");
    for (int i = 0; i < 200 && !notice->isHidden(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(notice->isHidden());
    EXPECT_EQ(AdapterItems().size(), 3u);
}

// The menu holds the first nine adapters and "All Adapters… (N)", which
// opens the table of them all; a long list makes no long menu.
TEST_F(AdaptersWindow, TheMenuHoldsNineAdaptersAndOpensTheTableForAll)
{
    std::string list;
    for (int i = 1; i <= 12; ++i)
        list += "a" + std::to_string(i) + " 127.0.0." + std::to_string(i + 1) + "\n";
    WriteFile(WorkDir / "Adapters.list", list);
    WriteFile(WorkDir / "a12.Sipura", "1=a\r\n");
    Start();
    const auto items = AdapterItems();
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[8]->text(), "a9 (127.0.0.10)");
    EXPECT_EQ(items[8]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_9));
    EXPECT_EQ(Form->AdaptersDialogAction->text(), "&All Adapters… (12)");
    // An adapter past the ninth still names its entry.
    EXPECT_TRUE(Form->EntryList->item(0)->toolTip().contains("a12 (127.0.0.13)"));

    int rows = 0;
    OnNextModal([&](QWidget* dialog) {
        rows = Rows(dialog);
        dialog->close();
    });
    Form->AdaptersDialogAction->trigger();
    EXPECT_EQ(rows, 12);

    WriteFile(WorkDir / "Adapters.list", "a1 127.0.0.2\n");
    for (int i = 0; i < 200 && AdapterItems().size() != 1; ++i)
        QTest::qWait(10);
    EXPECT_EQ(AdapterItems().size(), 1u);
    EXPECT_EQ(Form->AdaptersDialogAction->text(), "&All Adapters… (1)");
    EXPECT_EQ(Form->EntryList->item(0)->toolTip(), "");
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
        auto* table = qobject_cast<TAdaptersTableDialog*>(dialog);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(Rows(dialog), 2);
        for (int i = 0; i < 500 && table->Reading(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        EXPECT_EQ(Cell(dialog, 0, NameColumn), "front");
        EXPECT_EQ(Cell(dialog, 0, ProductColumn), "SPA-3000");
        EXPECT_EQ(Cell(dialog, 0, MacColumn), "000E08123456");
        EXPECT_EQ(Cell(dialog, 0, ResultColumn), "new");
        EXPECT_FALSE(Cell(dialog, 0, BackupColumn).isEmpty());
        EXPECT_TRUE(Cell(dialog, 1, ResultColumn).startsWith("failed: "));
        EXPECT_EQ(Cell(dialog, 1, BackupColumn), "");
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

// The table follows a list edited by another program while it is open, and
// its buttons act on the adapter whose name the row shows.
TEST_F(AdaptersWindow, TheTableFollowsTheListEditedOutside)
{
    WriteFile(WorkDir / "Adapters.list", "a 127.0.0.2\nb 127.0.0.3\nc 127.0.0.4\n");
    Start();
    std::vector<QString> shown;
    OnNextModal([&](QWidget* dialog) {
        auto* table = dialog->findChild<QTableView*>("AdaptersTable");
        WriteFile(WorkDir / "Adapters.list", "b 127.0.0.3\nc 127.0.0.4\n");
        for (int i = 0; i < 200 && Rows(dialog) != 2; ++i)
            QTest::qWait(10);
        for (int row = 0; row < Rows(dialog); ++row)
            shown.push_back(Cell(dialog, row, NameColumn));
        const auto press = [&](const QString& name, const QString& button) {
            table->clearSelection();
            for (int row = 0; row < Rows(dialog); ++row)
                if (Cell(dialog, row, NameColumn) == name)
                    table->selectRow(row);
            for (auto* push : dialog->findChildren<QPushButton*>())
                if (push->text() == button)
                    push->click();
        };
        press("b", "&Remove");
        press("c", "&Make Current");
        dialog->close();
    });
    Form->AdaptersDialogAction->trigger();
    EXPECT_EQ(shown, (std::vector<QString>{"b", "c"}));
    EXPECT_EQ(ReadFile(WorkDir / "Adapters.list"), "c 127.0.0.4\n");
    EXPECT_EQ(Form->DeviceAddress, "127.0.0.4");
}

// Adapters that share a password ask for it once in Back Up All; one with a
// password of its own asks for its own after refusing the shared one.
TEST_F(AdaptersWindow, BackUpAllAsksOnceForAPasswordItsAdaptersShare)
{
    std::vector<std::unique_ptr<TSimulatorProcess>> adapters;
    std::string list;
    for (int i = 0; i < 4; ++i) {
        adapters.push_back(std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR, std::vector<std::string>{"--password", "Shared-9"}));
        list += "s" + std::to_string(i) + " " + adapters.back()->Address() + "\n";
    }
    WriteFile(WorkDir / "Adapters.list", list);
    Start();
    TBoxScript script;
    script.Logins = {TLoginAnswer{"admin", "Shared-9", false}};
    Form->BackUpAllAction->trigger();
    EXPECT_EQ(script.LoginRequests.size(), 1u);
    ASSERT_FALSE(script.Boxes.empty());
    EXPECT_EQ(script.Boxes.back().Text, "Backed up 4 of 4 adapters; 0 changed; 4 new");

    TSimulatorProcess own(DOVRANI_SIMULATOR, {"--password", "Own-7"});
    TSimulatorProcess shared(DOVRANI_SIMULATOR, {"--password", "Shared-9"});
    WriteFile(WorkDir / "Adapters.list", "own " + own.Address() + "\nshared " + shared.Address() + "\n");
    Form->LoadAdapterList();
    std::vector<TLoginRequest> asked;
    SetLoginAnswerer([&](const TLoginRequest& request) -> std::optional<TLoginAnswer> {
        asked.push_back(request);
        return TLoginAnswer{"admin", request.Address == own.Address() ? "Own-7" : "Shared-9", false};
    });
    Form->BackUpAllAction->trigger();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(script.Boxes.back().Text, "Backed up 2 of 2 adapters; 0 changed; 2 new");
    SetLoginAnswerer({});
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

// A write goes where the entry came from, or says where it goes: another
// current adapter makes the question offer both (Cancel the default and
// Escape); with none current, a listed adapter's entry goes to its own; an
// entry of no listed adapter with no adapter at all is refused.
TEST_F(AdaptersWindow, AWriteGoesWhereTheEntryCameFromOrSaysWhere)
{
    WriteFile(WorkDir / "Adapters.list", "front 127.0.0.2\ndesk 127.0.0.6\n");
    WriteFile(WorkDir / "front.Sipura", "1=a\r\n");
    WriteFile(WorkDir / "spare.Sipura", "1=b\r\n");
    Start();
    EXPECT_EQ(Form->StatusLabel->toolTip().contains("Choose an adapter in the Adapters menu"), true);
    {
        // Nowhere to go: refused with the way to set one, nothing asked.
        TBoxScript script;
        Form->SendEntry(1);
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Kind, TMsgKind::Error);
        EXPECT_EQ(script.Boxes[0].Text, "There is no adapter to write to: set its address in Options > Configuration, or "
                                        "choose one in the Adapters menu");
    }
    {
        // Its own adapter becomes the current one; the usual question follows.
        TBoxScript script;
        script.Answers.push_back(TAnswer::No);
        Form->SendEntry(0);
        EXPECT_EQ(Form->DeviceAddress, "127.0.0.2");
        EXPECT_EQ(Form->windowTitle(), "Dovrani — front (127.0.0.2)");
        EXPECT_TRUE(Form->AdapterPicture->toolTip().startsWith("The adapter front (127.0.0.2):"));
        ASSERT_FALSE(script.Boxes.empty());
        EXPECT_EQ(script.Boxes.back().Text.rfind("Are you sure you want to overwrite your current Sipura configuration", 0), 0u);
    }
    Form->ChooseAdapter(*Form->Adapters->Find("desk"));
    {
        TBoxScript script;
        script.Answers.push_back(TAnswer::None);
        Form->SendEntry(0);
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Text, "Write front's configuration to front (127.0.0.2) or to desk (127.0.0.6)?");
        EXPECT_EQ(script.Boxes[0].Extras.YesTitle, "front (127.0.0.2)");
        EXPECT_EQ(script.Boxes[0].Extras.NoTitle, "desk (127.0.0.6)");
        EXPECT_TRUE(script.Boxes[0].Extras.WithCancel);
        EXPECT_EQ(script.Boxes[0].Extras.Default, TAnswer::None);
        EXPECT_EQ(Form->DeviceAddress, "127.0.0.6");
    }
    {
        // Choosing the entry's own adapter makes it current for the write.
        TBoxScript script;
        script.Answers.push_back(TAnswer::Yes);
        script.Answers.push_back(TAnswer::No);
        Form->SendEntry(0);
        EXPECT_EQ(Form->DeviceAddress, "127.0.0.2");
    }
    EXPECT_EQ(ReadFile(WorkDir / "front.Sipura"), "1=a\r\n");
}

} // namespace
