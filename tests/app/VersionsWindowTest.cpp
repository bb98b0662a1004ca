// The versions in the window: the context menu of an entry, the versions
// dialog with its counts and restore, comparisons, rename and bringing back
// a deleted entry. Menus and list dialogs are answered through the windowing
// layer's hooks; comparisons are read from the compare dialog as shown.
// What is checked is the bytes on disk, the list's rows and what was shown.
#include "BoxScript.h"
#include "ChooserScript.h"
#include "dialogs/CompareView.h"
#include "store/EntryVersions.h"
#include "ScriptedPeer.h"
#include "WindowFixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole context menu of an entry, in order; the menu tests compare against it as one vector.
const std::vector<std::string> MenuItems = {"Compare with adapter",         "Compare with…",
                                            "Versions…",                    "Rename…",
                                            "Refresh from Adapter",         "Write to Adapter…",
                                            "Delete",                       "Export Provisioning Profile…",
                                            "Import Provisioning Profile…"};

// Against Current, First differs in three settings: 46 (first/now), 12 (No/Yes) and 7, which only
// First has. Second differs only in 12, so the version counts come out as 3 and 1.
const std::string Current = "46=now\r\n12=Yes|Yes=1|No=0\r\n";
const std::string First = "46=first\r\n12=No|Yes=1|No=0\r\n7=x\r\n";  // 3 settings differ from Current
const std::string Second = "46=now\r\n12=No|Yes=1|No=0\r\n";           // 1 differs

using TRows = std::vector<std::pair<std::string, std::string>>;  // name, file

// A comparison as the compare dialog showed it.
struct TShown {
    std::string Title, LeftTitle, RightTitle;
    std::vector<std::vector<std::string>> Rows;  // label, name, left, right, state
};

// Converts through the local 8-bit encoding, so expectations compare bytes as the application
// would write them.
std::string Text(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// Reads the compare dialog about to open into `shown`, then closes it.
void ReadNextComparison(TShown& shown)
{
    // The handler holds `shown` by reference; every caller keeps its TShown alive across the menu
    // action that opens the dialog.
    OnNextModal([&shown](QWidget* window) {
        auto* dialog = qobject_cast<TCompareDialog*>(window);
        // Another window is closed anyway, so an unexpected modal does not stay open and block the
        // test.
        if (dialog == nullptr) {
            ADD_FAILURE() << "not a compare dialog: " << Text(window->windowTitle());
            window->close();
            return;
        }
        QTableWidget* table = dialog->View->Table;
        shown.Title = Text(dialog->windowTitle());
        shown.LeftTitle = Text(table->horizontalHeaderItem(TCompareView::LeftColumn)->text());
        shown.RightTitle = Text(table->horizontalHeaderItem(TCompareView::RightColumn)->text());
        for (int row = 0; row < table->rowCount(); ++row) {
            std::vector<std::string> cells;
            // Columns 0–3 are read as label, name, left and right; the state is added as a fifth
            // cell.
            for (int column = 0; column < 4; ++column)
                cells.push_back(Text(table->item(row, column)->text()));
            // The state is an int under StateRole on the label cell; 0–3 index the names below, so
            // a changed setting reads "changed".
            const int state = table->item(row, TCompareView::LabelColumn)->data(TCompareView::StateRole).toInt();
            const char* states[] = {"same", "changed", "only left", "only right"};
            cells.push_back(states[state]);
            shown.Rows.push_back(cells);
        }
        // reject() ends the modal without any action, which lets the menu action that opened it
        // return.
        dialog->reject();
    });
}

// Store seeds versions before Start and reads them afterwards, so tests check what the window did
// to the version store.
class VersionsWindow : public WindowFixture {
protected:
    TEntryVersions Store;

    // Returns (name, file) pairs in the list's row order; the bring-back test depends on that
    // order.
    TRows Rows() const
    {
        TRows rows;
        for (int i = 0; i < Form->EntryCount(); ++i)
            rows.emplace_back(Form->EntryName(i), Form->EntryFile(i));
        return rows;
    }

    // A missing name records a non-fatal failure and returns -1, so the test still runs on to its
    // other checks.
    int RowOf(const std::string& name) const
    {
        for (int i = 0; i < Form->EntryCount(); ++i)
            if (Form->EntryName(i) == name)
                return i;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }

    // The centre of the row, in viewport coordinates, as the right-click helper expects.
    QPoint RowPoint(int row) const
    {
        return Form->EntryList->visualItemRect(Form->EntryList->item(row)).center();
    }

    // A right click at a point of the list's rows' area.
    void RightClickAt(const QPoint& pos)
    {
        // Item rectangles are in viewport coordinates, so the event goes to the viewport, with the
        // global position mapped from the same point.
        QWidget* area = Form->EntryList->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, area->mapToGlobal(pos));
        QApplication::sendEvent(area, &event);
    }

    void MenuOn(const std::string& name) { RightClickAt(RowPoint(RowOf(name))); }

    // The order is Store.List's; the expectations treat it as newest first.
    std::vector<std::string> VersionContents(const std::string& file) const
    {
        std::vector<std::string> contents;
        for (const auto& version : Store.List(file))
            contents.push_back(Store.Read(file, version.Name));
        return contents;  // newest first
    }
};

// The menu must open from a mouse click on an entry and from the keyboard, but not below the rows;
// holding the right button while moving must start no drag.
TEST_F(VersionsWindow, TheMenuOpensOnAnEntryFromTheMouseOrTheMenuKeyAndStartsNoDrag)
{
    WriteFile(WorkDir / "Home.Sipura", Current);
    Start();
    Form->show();
    TChooserScript chooser;
    TBoxScript boxes;

    // On an entry: the menu, for that entry.
    chooser.MenuAnswers = {"Versions…"};
    // Pick(-1) is the answer these tests use to leave a list without acting.
    chooser.ListAnswers = {TChooserScript::Pick(-1)};
    MenuOn("Home");
    ASSERT_EQ(chooser.Menus.size(), 1u);
    EXPECT_EQ(chooser.Menus[0], MenuItems);
    ASSERT_EQ(chooser.Lists.size(), 1u);
    EXPECT_EQ(chooser.Lists[0].Title, "Versions of Home");

    // Below the last entry: none.
    RightClickAt(QPoint(5, Form->EntryList->viewport()->height() - 3));
    EXPECT_EQ(chooser.Menus.size(), 1u);

    // The Menu key: the menu of the highlighted entry.
    Form->EntryList->setCurrentRow(0);
    // The empty answer picks nothing from the second menu.
    chooser.MenuAnswers = {""};
    // A keyboard context event has no position; the menu then belongs to the current row, set just
    // above.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(Form->EntryList, &key);
    EXPECT_EQ(chooser.Menus.size(), 2u);

    // A press of the right button and a move start no drag.
    QWidget* area = Form->EntryList->viewport();
    QTest::mousePress(area, Qt::RightButton, {}, RowPoint(0));
    // Moves 20 px away with only the right button held, which must not start a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(RowPoint(0) + QPoint(20, 20)), area->mapToGlobal(QPointF(RowPoint(0))),
                     Qt::NoButton, Qt::RightButton, {});
    QApplication::sendEvent(area, &move);
    EXPECT_FALSE(Form->Dragging);
    QTest::mouseRelease(area, Qt::RightButton, {}, RowPoint(0));
    // No box was shown and the entry's bytes are untouched.
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), Current);
}

TEST_F(VersionsWindow, VersionsNewestFirstWithCountsThenCompareAndRestore)
{
    WriteFile(WorkDir / "Home.Sipura", Current);
    Store.Keep("Home.Sipura", First);
    Store.Keep("Home.Sipura", Second);
    Start();
    TChooserScript chooser;
    TBoxScript boxes;
    TShown shown;
    chooser.MenuAnswers = {"Versions…"};
    // In a TListAnswer the first number picks the action and the second the row: {1, 1} is
    // &Compare on row 1, and Pick(0, 1) is &Restore on row 1.
    chooser.ListAnswers = {
        [&](const TListRequest&) {
            ReadNextComparison(shown);
            return TListAnswer{1, 1};  // Compare the older one
        },
        TChooserScript::Pick(0, 1),  // Restore it, answered No
        TChooserScript::Pick(0, 1),  // and again, answered Yes
    };
    // The two restore attempts take these in order: No leaves the entry as it was, and Yes
    // restores it.
    boxes.Answers = {TAnswer::No, TAnswer::Yes};

    MenuOn("Home");

    ASSERT_EQ(chooser.Lists.size(), 3u);
    const TListRequest& list = chooser.Lists[0];
    EXPECT_EQ(list.Title, "Versions of Home");
    EXPECT_EQ(list.Columns, (std::vector<std::string>{"Read", "Why and from where", "Settings changed"}));
    EXPECT_EQ(list.Actions, (std::vector<std::string>{"&Restore", "&Compare"}));
    ASSERT_EQ(list.Rows.size(), 2u);
    // Second was kept last, so it is newest and on row 0. Its count is 1 against Current, and
    // First's is 3.
    EXPECT_EQ(list.Rows[0][2], "1");  // Second, the newest
    EXPECT_EQ(list.Rows[1][2], "3");  // First
    // Versions no history tells of show the times of their files.
    EXPECT_EQ(list.Rows[0][1], "file time");
    // A weekday abbreviation, day, month abbreviation and hour:minute, in local time.
    const std::regex localTime(R"([A-Z][a-z]{2} \d{1,2} [A-Z][a-z]{2} \d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(list.Rows[0][0], localTime)) << list.Rows[0][0];
    // After Compare and after No the list comes back on the same row.
    EXPECT_EQ(chooser.Lists[1].Selected, 1);
    EXPECT_EQ(chooser.Lists[2].Selected, 1);

    // The Read text of the compared version is reused in the comparison titles, the question and
    // the status line.
    const std::string when = list.Rows[1][0];
    EXPECT_EQ(shown.Title, "Compare Home with its version of " + when);
    EXPECT_EQ(shown.LeftTitle, "Home");
    EXPECT_EQ(shown.RightTitle, "Home, version of " + when);
    // Setting 7 exists only in First, so its left cell is empty and it is marked "only right".
    EXPECT_EQ(shown.Rows, (std::vector<std::vector<std::string>>{{"46", "46", "now", "first", "changed"},
                                                                 {"12", "12", "Yes", "No", "changed"},
                                                                 {"7", "7", "", "x", "only right"}}));

    // Box 0 is the same question answered No; box 1 is the one answered Yes.
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[1].Kind, TMsgKind::Confirmation);
    EXPECT_EQ(boxes.Boxes[1].Text, "Are you sure you want to replace your Home configuration with its version of " + when);
    // Restored: the entry holds the version's bytes, and what it held is kept.
    EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), First);
    // Restoring kept Current as a new newest version, and First stays among the versions: Current,
    // Second, First.
    EXPECT_EQ(VersionContents("Home.Sipura"), (std::vector<std::string>{Current, Second, First}));
    EXPECT_EQ(Form->StatusText(), "Home restored from its version of " + when);
    EXPECT_TRUE(boxes.Reports().empty());
}

// Bad has a line with no '=' and so cannot be read; None has no kept versions.
TEST_F(VersionsWindow, AnEntryWithoutVersionsOrThatCantBeReadCounts)
{
    WriteFile(WorkDir / "Bad.Sipura", "no equals sign\r\n");
    WriteFile(WorkDir / "None.Sipura", Current);
    Store.Keep("Bad.Sipura", Current);
    Start();
    TChooserScript chooser;
    chooser.MenuAnswers = {"Versions…", "Versions…"};
    chooser.ListAnswers = {TChooserScript::Pick(-1), TChooserScript::Pick(-1)};
    MenuOn("Bad");
    MenuOn("None");
    ASSERT_EQ(chooser.Lists.size(), 2u);
    ASSERT_EQ(chooser.Lists[0].Rows.size(), 1u);
    // The kept version of Bad is readable, yet the count against the unreadable entry is shown as
    // "?".
    EXPECT_EQ(chooser.Lists[0].Rows[0][2], "?");
    EXPECT_TRUE(chooser.Lists[1].Rows.empty());
    EXPECT_EQ(chooser.Lists[1].Text, "No versions of None are kept.");
}

// "Compare with…" lists the other entries first and then the entry's own versions; one list answer
// covers each case.
TEST_F(VersionsWindow, CompareWithAnotherEntryOrAVersion)
{
    WriteFile(WorkDir / "Home.Sipura", Current);
    WriteFile(WorkDir / "Work.Sipura", Second);
    Store.Keep("Home.Sipura", First);
    Start();
    TChooserScript chooser;
    TShown withWork, withVersion;
    chooser.MenuAnswers = {"Compare with…", "Compare with…"};
    chooser.ListAnswers = {
        [&](const TListRequest& request) {
            ReadNextComparison(withWork);
            // Opens the comparison only if row 0 really is Work; otherwise -1 leaves the list, and
            // the row checks below fail.
            return TListAnswer{0, request.Rows[0][0] == "Work" ? 0 : -1};
        },
        [&](const TListRequest&) {
            ReadNextComparison(withVersion);
            // Row 1 is Home's version of First.
            return TListAnswer{0, 1};
        },
    };

    MenuOn("Home");
    MenuOn("Home");

    ASSERT_EQ(chooser.Lists.size(), 2u);
    EXPECT_EQ(chooser.Lists[0].Title, "Compare Home with");
    ASSERT_EQ(chooser.Lists[0].Rows.size(), 2u);  // the other entry, then the versions
    // An entry row leaves the second column empty; version rows fill it with when, why and where.
    EXPECT_EQ(chooser.Lists[0].Rows[0], (std::vector<std::string>{"Work", ""}));
    EXPECT_EQ(chooser.Lists[0].Rows[1][0], "Home");

    EXPECT_EQ(withWork.Title, "Compare Home with Work");
    // Work holds Second: 46 is "now" on both sides and only 12 differs.
    EXPECT_EQ(withWork.Rows, (std::vector<std::vector<std::string>>{{"46", "46", "now", "now", "same"},
                                                                   {"12", "12", "Yes", "No", "changed"}}));
    EXPECT_EQ(withVersion.Rows.size(), 3u);
    // The list says when the version was read, why and from where; the
    // comparison when.
    const std::string when = chooser.Lists[1].Rows[1][1];
    EXPECT_EQ(when.substr(when.find(" \xE2\x80\x94 ")), " \xE2\x80\x94 file time");
    EXPECT_EQ(withVersion.RightTitle, "Home, version of " + when.substr(0, when.find(" \xE2\x80\x94 ")));
}

// The adapter's page supplies the captions: the first cell of each table row labels the input
// named in the next cell.
TEST_F(VersionsWindow, CompareWithTheAdapterShowsThePageCaptions)
{
    const std::string page =
        "<html><body><form method=\"post\" action=\"/admin/asipura.spa\"><table>"
        "<tr><td>Volume:</td><td><input name=\"46\" value=\"hello world\"></td></tr>"
        "<tr><td>Enable:</td><td><select name=\"12\"><option value=\"1\" selected>Yes</option>"
        "<option value=\"0\">No</option></select></td></tr>"
        "<tr><td>Password:</td><td><input type=\"password\" name=\"P\" value=\"secret\"></td></tr>"
        "</table></form></body></html>";
    // The entry has 46 differing, 12 equal, P with another value, and 99, which the page lacks.
    WriteFile(WorkDir / "Home.Sipura", "46=other\r\n12=Yes|Yes=1|No=0\r\nP=mine\r\n99=x\r\n");
    Start();
    // The scripted peer answers with this one response; Content-Length is the page's size so the
    // whole body is read.
    TScriptedPeer device("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size())
                         + "\r\nConnection: close\r\n\r\n" + page);
    Form->DeviceAddress = device.Address();
    TChooserScript chooser;
    TBoxScript boxes;
    TShown shown;
    chooser.MenuAnswers = {"Compare with adapter"};
    ReadNextComparison(shown);

    MenuOn("Home");

    EXPECT_EQ(shown.Title, "Compare Home with the adapter");
    EXPECT_EQ(shown.LeftTitle, "Adapter now");
    EXPECT_EQ(shown.RightTitle, "Home");
    // Captions replace names as labels, and 99 has no caption so it keeps its name. Both password
    // values show as "(not shown)" and compare as "same", although secret and mine differ.
    EXPECT_EQ(shown.Rows, (std::vector<std::vector<std::string>>{
                              {"Volume", "46", "hello world", "other", "changed"},
                              {"Enable", "12", "Yes", "Yes", "same"},
                              {"Password", "P", "(not shown)", "(not shown)", "same"},
                              {"99", "99", "", "x", "only right"}}));
    EXPECT_TRUE(boxes.Boxes.empty());
    // A single request: the comparison fetched the page only once.
    EXPECT_EQ(device.Received().size(), 1u);
}

// When the page cannot be fetched, an error box is shown, no compare dialog opens and the busy
// cursor is restored.
TEST_F(VersionsWindow, AFailedFetchShowsItsBoxAndNoComparison)
{
    WriteFile(WorkDir / "Home.Sipura", Current);
    Start();
    // The port comes from ClosedPort(); the test expects the fetch to this address to fail.
    Form->DeviceAddress = "127.0.0.1:" + std::to_string(ClosedPort());
    TChooserScript chooser;
    TBoxScript boxes;
    chooser.MenuAnswers = {"Compare with adapter"};
    bool opened = false;
    // The zero-delay timer runs when the event loop next turns; if a modal is up then, it is noted
    // and closed so the test cannot hang on it.
    QTimer::singleShot(0, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            opened = true;
            window->close();
        }
    });

    MenuOn("Home");
    QApplication::processEvents();

    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(boxes.Boxes[0].Text, "Unable to get configuration from Sipura");
    // No override cursor may be left behind after the failure.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The upper-case extension is kept through the rename, and the versions move with the file.
TEST_F(VersionsWindow, RenameMovesTheFileAndItsVersions)
{
    WriteFile(WorkDir / "Home.SIPURA", Current);
    WriteFile(WorkDir / "Taken.SIPURA", Second);
    Store.Keep("Home.SIPURA", First);
    Start();
    TChooserScript chooser;
    TBoxScript boxes;

    // F2 on the highlighted entry.
    Form->EntryList->setCurrentRow(RowOf("Home"));
    // Names answers the input box that F2 opens.
    boxes.Names = {"Office"};
    QTest::keyClick(Form->EntryList, Qt::Key_F2);
    ASSERT_EQ(boxes.Inputs.size(), 1u);
    EXPECT_EQ(boxes.Inputs[0].Title, "Enter the new name for this configuration");
    EXPECT_EQ(boxes.Inputs[0].Value, "Home");
    EXPECT_FALSE(fs::exists(WorkDir / "Home.SIPURA"));
    // No versions are left under the old name; the one kept version now belongs to Office.SIPURA.
    EXPECT_FALSE(fs::exists(WorkDir / "Versions" / "Home.SIPURA"));
    EXPECT_EQ(ReadFile(WorkDir / "Office.SIPURA"), Current);
    EXPECT_EQ(VersionContents("Office.SIPURA"), std::vector<std::string>{First});
    EXPECT_EQ(Form->EntryName(RowOf("Office")), "Office");
    EXPECT_EQ(Form->EntryFile(RowOf("Office")), "Office.SIPURA");

    // From the menu, onto a name that is taken: refused, nothing changes.
    chooser.MenuAnswers = {"Rename…"};
    boxes.Names = {"Taken"};
    MenuOn("Office");
    // The refusal names both files and the reason; the two files, the versions and the row count
    // stay as they were.
    EXPECT_EQ(boxes.Reports(),
              std::vector<std::string>{"Cannot rename Office.SIPURA to Taken.SIPURA: Taken.SIPURA exists."});
    EXPECT_EQ(ReadFile(WorkDir / "Office.SIPURA"), Current);
    EXPECT_EQ(ReadFile(WorkDir / "Taken.SIPURA"), Second);
    EXPECT_EQ(VersionContents("Office.SIPURA"), std::vector<std::string>{First});
    EXPECT_EQ(Form->EntryCount(), 2);
    EXPECT_GE(RowOf("Office"), 0);
}

TEST_F(VersionsWindow, RenameWithTheNameAsShownRenamesNothing)
{
    // A name that is no text in the local encoding: the box shows it as well
    // as it can, and OK on that text is no new name.
    const std::string name = "caf\xE9";
    WriteFile(WorkDir / (name + ".Sipura"), Current);
    Start();
    TBoxScript boxes;
    boxes.Names = {UneditedInput(name)};
    Form->EntryList->setCurrentRow(RowOf(name));
    QTest::keyClick(Form->EntryList, Qt::Key_F2);
    ASSERT_EQ(boxes.Inputs.size(), 1u);
    // The box's value equals the raw name bytes, and OK on it renames nothing and reports nothing.
    EXPECT_EQ(boxes.Inputs[0].Value, name);
    EXPECT_EQ(ReadFile(WorkDir / (name + ".Sipura")), Current);
    EXPECT_EQ(Form->EntryFile(RowOf(name)), name + ".Sipura");
    EXPECT_TRUE(boxes.Reports().empty());
}

// The byte 0xE9 in the value must survive delete and bring-back unchanged.
TEST_F(VersionsWindow, DeleteThenBringBackGivesTheSameBytesAndRow)
{
    const std::string bytes = "46=caf\xE9\r\n12=Yes|Yes=1|No=0\r\n";
    WriteFile(WorkDir / "Home.SIPURA", bytes);
    WriteFile(WorkDir / "Work.Sipura", Current);
    Start();
    const QList<QAction*> options = Form->OptionsMenu->actions();
    // Five Options actions: Deleted entries is the third, followed by a separator.
    ASSERT_EQ(options.size(), 5);
    EXPECT_EQ(options[2], Form->DeletedEntriesAction);
    EXPECT_EQ(Text(options[2]->text()), "&Deleted entries…");
    EXPECT_TRUE(options[3]->isSeparator());
    TChooserScript chooser;
    TBoxScript boxes;

    boxes.Answers = {TAnswer::Yes};
    // The single Yes confirms the delete.
    Form->DeleteEntry(RowOf("Home"));
    EXPECT_FALSE(fs::exists(WorkDir / "Home.SIPURA"));
    EXPECT_EQ(Rows(), (TRows{{"Work", "Work.Sipura"}}));

    // First trigger: Bring back on row 0 (Home). Second trigger: leave at once, only to see that
    // the list is empty.
    chooser.ListAnswers = {TChooserScript::Pick(0, 0), TChooserScript::Pick(-1)};
    Form->DeletedEntriesAction->trigger();
    Form->DeletedEntriesAction->trigger();

    ASSERT_EQ(chooser.Lists.size(), 2u);
    EXPECT_EQ(chooser.Lists[0].Title, "Deleted entries");
    EXPECT_EQ(chooser.Lists[0].Actions, (std::vector<std::string>{"&Bring back", "&Remove for good"}));
    ASSERT_EQ(chooser.Lists[0].Rows.size(), 1u);
    EXPECT_EQ(chooser.Lists[0].Rows[0][0], "Home");
    EXPECT_EQ(ReadFile(WorkDir / "Home.SIPURA"), bytes);
    // The brought-back entry is appended after Work.
    EXPECT_EQ(Rows(), (TRows{{"Work", "Work.Sipura"}, {"Home", "Home.SIPURA"}}));
    // Brought back, it is no longer deleted.
    EXPECT_TRUE(chooser.Lists[1].Rows.empty());
    EXPECT_EQ(chooser.Lists[1].Text, "No deleted entries are kept.");
    EXPECT_TRUE(boxes.Reports().empty());
}

// Remove for good asks first, No by default; the list comes back without
// the entry, whose versions are gone, and the others stay.
TEST_F(VersionsWindow, ADeletedEntryIsRemovedForGoodAfterTheQuestion)
{
    // Both entries are deleted first, so the deleted list holds Home on row 0 and Work on row 1.
    WriteFile(WorkDir / "Home.Sipura", Current);
    WriteFile(WorkDir / "Work.Sipura", First);
    Start();
    TChooserScript chooser;
    TBoxScript boxes;
    boxes.Answers = {TAnswer::Yes, TAnswer::Yes};
    Form->DeleteEntry(RowOf("Home"));
    Form->DeleteEntry(RowOf("Work"));
    // Clearing the delete questions makes box 0 the remove question.
    boxes.Boxes.clear();

    // Remove Work: No, then Yes; then close the list.
    chooser.ListAnswers = {TChooserScript::Pick(1, 1), TChooserScript::Pick(1, 1), TChooserScript::Pick(-1)};
    boxes.Answers = {TAnswer::No, TAnswer::Yes};
    Form->DeletedEntriesAction->trigger();

    ASSERT_EQ(chooser.Lists.size(), 3u);
    EXPECT_EQ(chooser.Lists[0].Rows.size(), 2u);
    EXPECT_EQ(chooser.Lists[1].Rows.size(), 2u);
    // After No the list returns unchanged, on the same row.
    EXPECT_EQ(chooser.Lists[1].Selected, 1);
    ASSERT_EQ(chooser.Lists[2].Rows.size(), 1u);
    EXPECT_EQ(chooser.Lists[2].Rows[0][0], "Home");
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(boxes.Boxes[0].Text,
              "Are you sure you want to remove your deleted Work configuration and all its versions for good");
    EXPECT_EQ(boxes.Boxes[0].Extras.Default, TAnswer::No);
    EXPECT_FALSE(fs::exists(WorkDir / "Versions" / "Work.Sipura"));
    EXPECT_EQ(VersionContents("Home.Sipura"), std::vector<std::string>{Current});
    EXPECT_EQ(Form->StatusText(), "Work removed for good");
    // With both entries deleted the window lists nothing; Home stays only among the deleted, with
    // its one version.
    EXPECT_TRUE(Rows().empty());
}

// A file made after Start is not in the list, yet creating an entry of that name must still ask
// before overwriting and keep the old bytes.
TEST_F(VersionsWindow, CreatingOverAnUnlistedFileKeepsWhatItHeld)
{
    Start();
    // Written after Start, so the list that Start built does not show it.
    WriteFile(WorkDir / "Later.Sipura", First);  // made after the start: not listed
    const std::string page = "<html><body><input name=\"46\" value=\"new\"></body></html>";
    TScriptedPeer device("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size())
                         + "\r\nConnection: close\r\n\r\n" + page);
    Form->DeviceAddress = device.Address();
    TBoxScript boxes;
    boxes.Names = {"Later"};
    boxes.Answers = {TAnswer::Yes};

    RunHandler([&] { Form->CreateEntry(); });

    // The file is there, listed or not: the overwrite question comes first.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "Are you sure you want to overwrite your Later configuration");
    // The new entry holds the page's single setting, and the file's earlier bytes (First) were
    // kept as its only version.
    EXPECT_EQ(ReadFile(WorkDir / "Later.Sipura"), "46=new\r\n");
    EXPECT_EQ(VersionContents("Later.Sipura"), std::vector<std::string>{First});
}

}  // namespace
