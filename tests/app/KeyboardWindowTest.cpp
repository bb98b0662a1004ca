// The window for someone new to it and for the keyboard alone: the Entry
// menu and its keys reach every command and ask what the command's gesture
// asks, an empty list says what to do, the controls have names a screen
// reader tells apart, an empty name is refused, the list follows the folder,
// and the smallest window keeps the list, the bin, the adapter and "New
// File" apart.
#include "BoxScript.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"

#include "dialogs/SettingsDialog.h"
#include "platform/ExchangeRunner.h"
#include "platform/GradientControls.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class KeyboardWindow : public WindowFixture {
protected:
    // The window shown and active, so that its keys are shortcuts.
    void ShowActive()
    {
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->EntryList->setFocus();
    }

    // A key pressed and released on `widget`, a shortcut where it is one.
    static void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(), modifiers);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(), modifiers);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Form->EntryCount(); ++i)
            names.push_back(Form->EntryName(i));
        return names;
    }

    // Another program, here the shell, changes the working directory.
    void Shell(const QString& command) const
    {
        QProcess shell;
        shell.setWorkingDirectory(QString::fromStdString(WorkDir.string()));
        shell.start("/bin/sh", {"-c", command});
        ASSERT_TRUE(shell.waitForFinished(10000));
        ASSERT_EQ(shell.exitCode(), 0);
    }
};

// Each key asks the question its gesture asks; answering No (or cancelling
// the name) changes nothing. The menu holds each command with its key.
TEST_F(KeyboardWindow, MenuAndKeysAskWhatTheirGesturesAsk)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    const std::string entry = "46=kept\r\n";
    WriteFile(WorkDir / "Home.Sipura", entry);
    Start();
    Form->DeviceAddress = simulator.Address();
    ShowActive();
    Form->EntryList->setCurrentRow(0);

    QStringList items;
    for (const QAction* action : Form->EntryMenuBar->actions())
        if (!action->isSeparator())
            items << action->text() + "|" + action->shortcut().toString();
    EXPECT_EQ(Form->EntryMenuBar->title(), "&Entry");
    EXPECT_EQ(items, QStringList({QString::fromUtf8("&New from Adapter…|Ctrl+N"), "&Refresh from Adapter|Ctrl+R",
                                  QString::fromUtf8("&Write to Adapter…|Ctrl+U"), "&Delete|Del",
                                  "Compare with &adapter|", QString::fromUtf8("&Compare with…|"),
                                  QString::fromUtf8("&Versions…|"), QString::fromUtf8("Re&name…\tF2|"),
                                  QString::fromUtf8("E&xport Provisioning Profile…|"),
                                  QString::fromUtf8("&Import Provisioning Profile…|"), "Re&load List|F5"}));
    EXPECT_EQ(Form->HelpAction->shortcut().toString(), "F1");

    const struct {
        const char* What;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::optional<TMsgKind> Kind;  // none: the name box
        std::string Text;
    } cases[] = {
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, std::nullopt, "Enter the name for this configuration"},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, TMsgKind::Confirmation,
         "Are you sure you want to overwrite your Home configuration"},
        // The entry is not of the simulator's model: the question warns.
        {"Ctrl+U", Qt::Key_U, Qt::ControlModifier, TMsgKind::Warning,
         "Are you sure you want to overwrite your current Sipura configuration with the Home configuration"},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, TMsgKind::Warning,
         "Are you sure you want to delete your Home configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TBoxScript script;
        if (c.Kind)
            script.Answers = {TAnswer::No};
        else
            script.Names = {std::nullopt};

        PressKey(Form->EntryList, c.Key, c.Modifiers);

        if (c.Kind) {
            ASSERT_EQ(script.Boxes.size(), 1u);
            EXPECT_EQ(script.Boxes[0].Kind, *c.Kind);
            EXPECT_EQ(script.Boxes[0].Text, c.Text);
            EXPECT_TRUE(script.Inputs.empty());
        } else {
            ASSERT_EQ(script.Inputs.size(), 1u);
            EXPECT_EQ(script.Inputs[0].Title, c.Text);
            EXPECT_TRUE(script.Boxes.empty());
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"Home"});
        EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), entry);
    }

    // Answered Yes, the keys do what the drags do.
    TBoxScript script;
    script.Names = {"Office"};
    PressKey(Form->EntryList, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Office"}));
    EXPECT_NE(ReadFile(WorkDir / "Office.Sipura"), "");
    Form->EntryList->setCurrentRow(0);
    script.Answers = {TAnswer::Yes};
    PressKey(Form->EntryList, Qt::Key_Delete);
    EXPECT_EQ(Names(), std::vector<std::string>{"Office"});
    EXPECT_FALSE(fs::exists(WorkDir / "Home.Sipura"));
    EXPECT_EQ(Form->StatusText(), "Home deleted");
    EXPECT_TRUE(script.Reports().empty());

    // With no entry highlighted, the entry's commands are not offered.
    Form->EntryList->setCurrentRow(-1);
    EXPECT_FALSE(Form->DeleteAction->isEnabled());
    PressKey(Form->EntryList, Qt::Key_Delete);
    EXPECT_EQ(Names(), std::vector<std::string>{"Office"});

    // F1 opens the help, and Escape closes it.
    OnNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog, HelpDialog);
        PressKey(dialog, Qt::Key_Escape);
    });
    PressKey(Form->EntryList, Qt::Key_F1);
    EXPECT_FALSE(HelpDialog->isVisible());
}

// The first start: an empty list says what to do, the title names the
// adapter, the controls have names, descriptions and tooltips, and Tab
// reaches each of them.
TEST_F(KeyboardWindow, AFirstStartExplainsItself)
{
    fs::create_directories(ConfigDir);
    WriteFile(SettingsFile(), "[Device]\nBaseURL=192.168.0.2\n");
    Start();
    ShowActive();

    auto* empty = Form->EntryList->viewport()->findChild<QLabel*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->text().contains("\"New File\"")) << empty->text().toStdString();
    EXPECT_TRUE(empty->text().contains("Ctrl+N")) << empty->text().toStdString();
    EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("Dovrani — 192.168.0.2"));

    QStringList names;
    for (QWidget* control : {static_cast<QWidget*>(Form->EntryList), static_cast<QWidget*>(Form->WasteBin),
                             static_cast<QWidget*>(Form->AdapterPicture), static_cast<QWidget*>(Form->NewFileBox)}) {
        names << control->accessibleName();
        EXPECT_FALSE(control->accessibleDescription().isEmpty()) << control->accessibleName().toStdString();
        if (control != Form->EntryList) {
            EXPECT_FALSE(control->toolTip().isEmpty()) << control->accessibleName().toStdString();
        }
    }
    EXPECT_EQ(names, QStringList({"Entries", "Waste bin", "Adapter", "New File"}));

    // Tab goes from the list down the panel; a dotted frame shows where.
    auto* frame = Form->findChild<QFrame*>("FocusFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isVisible());
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        PressKey(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->accessibleName();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->geometry().contains(QApplication::focusWidget()->geometry()));
    }
    EXPECT_EQ(reached, QStringList({"Waste bin", "Adapter", "New File"}));

    // Enter on "New File" asks for a name, as the drop on it does.
    TBoxScript script;
    script.Names = {std::nullopt};
    PressKey(Form->NewFileBox, Qt::Key_Return);
    ASSERT_EQ(script.Inputs.size(), 1u);
    EXPECT_EQ(script.Inputs[0].Title, "Enter the name for this configuration");

    // A row takes the place of the text.
    Form->AddEntry("Home");
    EXPECT_FALSE(empty->isVisible());
}

// With no address set, the empty list says to set it first, and Ctrl+N
// opens Configuration; New goes on once an address is given there.
TEST_F(KeyboardWindow, WithoutAnAddressNewAsksForItFirst)
{
    Start();
    ShowActive();
    auto* empty = Form->EntryList->viewport()->findChild<QLabel*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->text().startsWith("First set the adapter's address: Options > Configuration."))
        << empty->text().toStdString();

    TBoxScript script;
    bool asked = false;
    OnNextModal([&](QWidget* dialog) {
        asked = dialog == SettingsDialog;
        SettingsDialog->CancelButton->click();
    });
    PressKey(Form->EntryList, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(script.Inputs.empty());

    script.Names = {std::nullopt};
    OnNextModal([&](QWidget*) {
        SettingsDialog->AddressEdit->setText("127.0.0.1:1");
        SettingsDialog->OkButton->click();
    });
    Form->NewFromAdapterAction->trigger();
    ASSERT_EQ(script.Inputs.size(), 1u);
    EXPECT_EQ(script.Inputs[0].Title, "Enter the name for this configuration");
    EXPECT_FALSE(empty->text().contains("First set")) << empty->text().toStdString();
}

// An empty name, or one of spaces only, is refused in the name box, which
// says why and stays open; nothing is written.
TEST_F(KeyboardWindow, AnEmptyNameIsRefusedInTheNameBox)
{
    Start();
    Form->DeviceAddress = "127.0.0.1:1";  // never reached
    TBoxScript script;
    script.Names = {"", "   ", std::nullopt};

    RunHandler([&] { Form->CreateEntry(); });

    ASSERT_EQ(script.Inputs.size(), 3u);
    EXPECT_EQ(script.Inputs[0].Refused, "");
    EXPECT_EQ(script.Inputs[1].Refused, "A name can't be empty or only spaces");
    EXPECT_EQ(script.Inputs[2].Refused, "A name can't be empty or only spaces");
    EXPECT_TRUE(script.Boxes.empty());
    EXPECT_EQ(Form->EntryCount(), 0);
    EXPECT_TRUE(fs::is_empty(WorkDir));
    EXPECT_EQ(Form->StatusText(), "");

    // Renaming refuses it the same way.
    Form->AddEntry("Home");
    WriteFile(WorkDir / "Home.Sipura", "46=1\r\n");
    script.Names = {" ", std::nullopt};
    RunHandler([&] { Form->RenameEntry(0); });
    ASSERT_EQ(script.Inputs.size(), 5u);
    EXPECT_EQ(script.Inputs[4].Refused, "A name can't be empty or only spaces");
    EXPECT_EQ(Names(), std::vector<std::string>{"Home"});
    EXPECT_TRUE(fs::exists(WorkDir / "Home.Sipura"));
}

// The keys and the menu act on the entry clicked (or made by New), never on
// the one the pointer passed over last.
TEST_F(KeyboardWindow, KeysAndMenuActOnTheChosenEntryNotTheHoveredOne)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    WriteFile(WorkDir / "Home.Sipura", "46=kept\r\n");
    WriteFile(WorkDir / "PAP2T.Sipura", "46=other\r\n");
    Start();
    Form->DeviceAddress = simulator.Address();
    ShowActive();
    EXPECT_EQ(Form->ChosenEntry(), -1);
    EXPECT_FALSE(Form->WriteAction->isEnabled()) << "nothing chosen, nothing offered";

    QWidget* rows = Form->EntryList->viewport();
    const auto rowPoint = [&](int row) { return Form->EntryList->visualItemRect(Form->EntryList->item(row)).center(); };
    const auto clickThenPassOver = [&](int clicked, int passed) {
        QTest::mouseClick(rows, Qt::LeftButton, {}, rowPoint(clicked));
        Form->EntryListMouseMove(rowPoint(passed));
        Form->EntryListMouseMove(rowPoint(passed) + QPoint(0, 200));  // and off the list
        ASSERT_EQ(Form->HoveredEntry(), passed);
    };
    clickThenPassOver(0, 1);
    EXPECT_EQ(Form->ChosenEntry(), 0);
    EXPECT_TRUE(Form->WriteAction->isEnabled());

    const std::string write =
        "Are you sure you want to overwrite your current Sipura configuration with the Home configuration";
    const struct {
        const char* What;
        std::function<void()> Run;
        std::string Text;  // of the question, or of the name box's value
    } cases[] = {
        {"Ctrl+R", [&] { PressKey(Form->EntryList, Qt::Key_R, Qt::ControlModifier); },
         "Are you sure you want to overwrite your Home configuration"},
        {"Ctrl+U", [&] { PressKey(Form->EntryList, Qt::Key_U, Qt::ControlModifier); }, write},
        {"Delete", [&] { PressKey(Form->EntryList, Qt::Key_Delete); },
         "Are you sure you want to delete your Home configuration"},
        {"F2", [&] { PressKey(Form->EntryList, Qt::Key_F2); }, "Home"},
        {"menu Refresh", [&] { Form->RefreshAction->trigger(); },
         "Are you sure you want to overwrite your Home configuration"},
        {"menu Write", [&] { Form->WriteAction->trigger(); }, write},
        {"menu Delete", [&] { Form->DeleteAction->trigger(); },
         "Are you sure you want to delete your Home configuration"},
        {"menu Rename", [&] { Form->RenameAction->trigger(); }, "Home"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TBoxScript script;
        script.Answers = {TAnswer::No};
        script.Names = {std::nullopt};
        c.Run();
        const std::string shown = !script.Boxes.empty() ? script.Boxes[0].Text
                                : !script.Inputs.empty() ? script.Inputs[0].Value
                                                         : std::string();
        EXPECT_EQ(shown, c.Text);
    }

    // A new entry becomes the chosen one.
    TBoxScript script;
    script.Names = {"Office"};
    PressKey(Form->EntryList, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(Form->EntryName(Form->ChosenEntry()), "Office");
    Form->EntryListMouseMove(rowPoint(0));
    script.Answers = {TAnswer::No};
    PressKey(Form->EntryList, Qt::Key_U, Qt::ControlModifier);
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text,
              "Are you sure you want to overwrite your current Sipura configuration with the Office configuration");
}

// At start the rows are in name order, letter case ignored; files another
// program adds come at the end, files it removes or renames go or change;
// F5 reads the folder again in name order.
TEST_F(KeyboardWindow, TheListFollowsTheFolder)
{
    for (const char* file : {"delta.Sipura", "Bravo.Sipura", "alpha.Sipura", "Charlie.SIPURA", "notes.txt"})
        WriteFile(WorkDir / file, "");
    Start();
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "Bravo", "Charlie", "delta"}));
    ShowActive();

    Shell("printf '46=1\\r\\n' > Aaron.Sipura && rm delta.Sipura && mv Bravo.Sipura Beta.Sipura");
    const std::vector<std::string> followed = {"alpha", "Charlie", "Aaron", "Beta"};
    QTRY_COMPARE_WITH_TIMEOUT(Names(), followed, 5000);

    Form->EntryList->setCurrentRow(3);
    PressKey(Form->EntryList, Qt::Key_F5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Aaron", "alpha", "Beta", "Charlie"}));
    EXPECT_EQ(Form->EntryName(Form->ChosenEntry()), "Beta");
}

// However small the window is made, the list, the bin, the adapter and
// "New File" stay on it, apart from one another.
TEST_F(KeyboardWindow, TheSmallestWindowKeepsTheFourAreasApart)
{
    WriteFile(WorkDir / "Home.Sipura", "");
    Start();
    ShowActive();
    Form->resize(1, 1);
    QApplication::processEvents();

    const QRect client = Form->centralWidget()->rect();
    const auto area = [&](QWidget* control) {
        return QRect(control->mapTo(Form->centralWidget(), QPoint(0, 0)), control->size());
    };
    const QRect list = area(Form->EntryList);
    const QRect bin = area(Form->WasteBin);
    const QRect adapter = area(Form->AdapterPicture);
    const QRect newFile = area(Form->NewFileBox);
    for (const QRect& each : {list, bin, adapter, newFile})
        EXPECT_TRUE(client.contains(each)) << each.x() << "," << each.y() << " " << each.width() << "x"
                                           << each.height();
    EXPECT_GE(list.width(), 100);
    EXPECT_FALSE(list.intersects(bin) || list.intersects(adapter) || list.intersects(newFile));
    EXPECT_FALSE(bin.intersects(adapter) || bin.intersects(newFile) || adapter.intersects(newFile));
}

}  // namespace
