// Start-up and shut-down of the main window: the entry list read from the
// working directory and the device address kept in the settings file.
#include "BoxScript.h"
#include "WindowFixture.h"
#include "platform/GradientControls.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <regex>
#include <utility>
#include <vector>

namespace {

using StartUp = WindowFixture;

// Each row pairs an entry file with the entry name the test expects: a file is listed when it ends
// in ".sipura" in any letter case, and the name is cut at the first ".sipura" in any case. So
// "a.SIPURA.b.Sipura" gives "a", and ".Sipura" gives an empty name. Both byte spellings of the
// accented name must come through unchanged, including the one that is not UTF-8.
TEST_F(StartUp, ListsEveryEntryFileWithTheBytesOfItsName)
{
    // listed file -> entry name
    const std::vector<std::pair<std::string, std::string>> listed = {
        {"Home.Sipura", "Home"},
        {"Office.SIPURA", "Office"},
        {"Mixed.sIpUrA", "Mixed"},
        {"Twice.Sipura.Sipura", "Twice"},
        {"a.SIPURA.b.Sipura", "a"},
        {".hidden.Sipura", ".hidden"},
        {".Sipura", ""},
        {"with space.Sipura", "with space"},
        {"caf\xE9.Sipura", "caf\xE9"},  // not UTF-8
        {"caf\xC3\xA9.Sipura", "caf\xC3\xA9"},
        {"Folder.Sipura", "Folder"},  // a directory
    };
    for (const auto& [file, name] : listed) {
        // The "Folder" row is made a directory, so the expected list shows that a directory with
        // the extension is listed like a file.
        if (name == "Folder")
            std::filesystem::create_directory(WorkDir / file);
        else
            WriteFile(WorkDir / file, "");
    }
    // None of these may be listed: the extension is followed by more text, has no dot before it,
    // or is one letter short.
    for (const char* other : {"notes.txt", "Home.Sipura.bak", "Sipura", "x.Sipur", "xSipura"})
        WriteFile(WorkDir / other, "");

    Start();

    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < Form->EntryCount(); ++i) {
        // The shown row text must be the name's bytes decoded by QFile::decodeName, while
        // EntryName keeps the raw bytes.
        rows.emplace_back(Form->EntryFile(i), Form->EntryName(i));
        EXPECT_EQ(Form->EntryList->item(i)->text(), QFile::decodeName(QByteArray::fromStdString(Form->EntryName(i))));
    }
    // Both sides are sorted because listing order is not fixed. Comparing whole pairs also catches
    // extra or missing rows and a name cut at the wrong place.
    auto expected = listed;
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
}

TEST_F(StartUp, EmptyDirectoryGivesEmptyList)
{
    Start();
    EXPECT_EQ(Form->EntryCount(), 0);
    // The status text is empty while the first-start hint lives only in the tooltip, which is
    // HTML, so ">" is expected as "&gt;".
    EXPECT_EQ(Form->StatusText(), "");
    // At first start the status line says to set the address; once one is
    // set, it says nothing until a command reports.
    EXPECT_EQ(Form->StatusLabel->toolTip().contains("First set the adapter's address: Options &gt; Configuration"), true);
    // Choosing an adapter with an address is what clears the hint.
    TAdapterLine adapter;
    adapter.Address = "192.168.0.2";
    Form->ChooseAdapter(adapter);
    EXPECT_EQ(Form->StatusLabel->toolTip(), "");
    // Drag state and the device configuration object must already be set up by Start, before any
    // command runs.
    EXPECT_FALSE(Form->Dragging);
    EXPECT_EQ(Form->DragIndex, 0);
    ASSERT_NE(Form->DeviceConfig, nullptr);
}

TEST_F(StartUp, RowsAddedLaterUseTheSipuraExtension)
{
    WriteFile(WorkDir / "Old.SIPURA", "");
    Start();
    // AddEntry appends and returns the new row's index: 1 here, after the one file already listed.
    // The file name is the name plus ".Sipura", even though the name already contains ".sipura".
    const int added = Form->AddEntry("a.sipura.b");
    EXPECT_EQ(added, 1);
    EXPECT_EQ(Form->EntryName(added), "a.sipura.b");
    EXPECT_EQ(Form->EntryFile(added), "a.sipura.b.Sipura");
    // A row read at start keeps its file's own spelling of the extension.
    EXPECT_EQ(Form->EntryFile(0), "Old.SIPURA");
    // Removing row 0 moves the later rows down by one.
    Form->RemoveEntry(0);
    ASSERT_EQ(Form->EntryCount(), 1);
    EXPECT_EQ(Form->EntryName(0), "a.sipura.b");
}

TEST_F(StartUp, WindowLayout)
{
    WriteFile(WorkDir / "One.Sipura", "");
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));

    EXPECT_EQ(Form->windowTitle(), "Dovrani");
    EXPECT_EQ(Form->EntryList->palette().color(QPalette::Base), QColor("#C1E0FF"));
    // The expected row height and font size are fixed pixel values, so a style or font change
    // shows up here.
    EXPECT_EQ(Form->EntryList->visualItemRect(Form->EntryList->item(0)).height(), 16);
    EXPECT_EQ(Form->EntryList->font().pixelSize(), 13);

    // The panel on the right edge, between the menu and the status line.
    const QRect panel = Form->MainPanel->geometry();
    EXPECT_EQ(panel.width(), 131);
    // Mapping the panel's point at x = its width (131) into the window gives the window's width,
    // so the panel's right edge touches the window's right edge.
    EXPECT_EQ(Form->MainPanel->mapTo(Form.get(), QPoint(131, 0)).x(), Form->width());
    // The list ends exactly where the panel begins, with no gap between them.
    EXPECT_EQ(Form->EntryList->geometry().right() + 1, panel.left());
    EXPECT_EQ(Form->StatusBar->height(), 19);
    EXPECT_TRUE(Form->StatusBar->isSizeGripEnabled());
    // The status line shows entry names as they are, even ones that look
    // like markup.
    Form->SetStatusText("Copying Sipura configuration to <b>x</b>");
    // PlainText is what keeps "<b>x</b>" as literal characters instead of bold markup.
    EXPECT_EQ(Form->StatusLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(Form->StatusLabel->text(), "Copying Sipura configuration to <b>x</b>");

    // Pictures and "New File": the bin hangs from the top, the others stand
    // on the bottom and stay there when the window grows.
    EXPECT_EQ(Form->WasteBin->geometry(), QRect(48, 32, 37, 41));
    // The lower pictures are placed from the panel's height. With a 400-pixel panel, for example,
    // the adapter picture's top is at 291 and the New File box's at 347. After the window grows by
    // 100, both are expected 100 lower while the bin stays put.
    const int bottom = panel.height();
    EXPECT_EQ(Form->AdapterPicture->geometry(), QRect(35, bottom - 109, 65, 41));
    EXPECT_EQ(Form->NewFileBox->geometry(), QRect(35, bottom - 53, 65, 33));
    EXPECT_EQ(Form->NewFileBox->Caption(), "New File");
    Form->resize(Form->width() + 50, Form->height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(Form->MainPanel->height(), bottom + 100);
    EXPECT_EQ(Form->WasteBin->geometry(), QRect(48, 32, 37, 41));
    EXPECT_EQ(Form->AdapterPicture->geometry(), QRect(35, bottom + 100 - 109, 65, 41));
    EXPECT_EQ(Form->NewFileBox->geometry(), QRect(35, bottom + 100 - 53, 65, 33));

    QStringList items;
    // Separators are recorded as "-", so the expected list also fixes where the separator sits.
    for (const QAction* action : Form->OptionsMenu->actions())
        items << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(Form->OptionsMenu->title(), "&Options");
    EXPECT_EQ(items, QStringList({"&Configuration", "&Help", QString::fromUtf8("&Deleted entries…"), "-", "E&xit"}));
}

// Help > About names the build, its licence and its developers' contact,
// shown as plain text (the address is in angle brackets).
TEST_F(StartUp, HelpAboutSaysWhatThisBuildIs)
{
    Start();
    QStringList menus;
    for (const QAction* action : Form->menuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, QStringList({"&Entry", "&Adapters", "&Options", "&Help"}));
    // The Help menu must hold the About action and nothing else.
    ASSERT_EQ(Form->HelpMenu->actions(), QList<QAction*>{Form->AboutAction});
    EXPECT_EQ(Form->AboutAction->text(), QString::fromUtf8("&About Dovrani…"));

    QString title, text;
    // The format starts at AutoText, so the PlainText check below shows the box set the format
    // itself.
    Qt::TextFormat format = Qt::AutoText;
    OnNextModal([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        // Accepting closes the modal box, which lets trigger() return.
        box->accept();
    });
    Form->AboutAction->trigger();

    EXPECT_EQ(title, "About Dovrani");
    EXPECT_EQ(format, Qt::PlainText);
    // The pattern fixes the first line: three dotted numbers, then a four-, two- and two-digit
    // group in parentheses. The remaining lines must match word for word, and regex_match requires
    // the whole text to match.
    const std::regex about("Dovrani \\d+\\.\\d+\\.\\d+ \\(\\d{4}-\\d\\d-\\d\\d\\)\n"
                           "Keeps and restores the configuration of Sipura VoIP adapters\\.\n"
                           "\n"
                           "Licence: proprietary\n"
                           "Contact: Dovrani developers <dev@dovrani\\.invalid>");
    EXPECT_TRUE(std::regex_match(text.toStdString(), about)) << text.toStdString();
}

// A long status text is cut at the line's width: the window neither grows
// nor is kept from shrinking, and the whole text is the tooltip.
TEST_F(StartUp, StatusTextNeverResizesTheWindow)
{
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // Size and minimum width are taken before any status text is set; every long text below is
    // compared against them.
    const QSize size = Form->size();
    const int narrowest = Form->minimumSizeHint().width();

    // The texts are 49 and 195 characters long, plus one with markup and runs of spaces, to test
    // cutting, escaping and whitespace.
    const std::string names[] = {std::string(49, 'n'), std::string(195, 'w'),
                                 "  <b>spaced</b>  " + std::string(80, 'm')};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const std::string text = "Copying Sipura configuration to " + name;
        Form->SetStatusText(text);
        QApplication::processEvents();
        EXPECT_EQ(Form->size(), size);
        EXPECT_EQ(Form->minimumSizeHint().width(), narrowest);
        // StatusText returns the full text even though the label shows only a cut version of it.
        EXPECT_EQ(Form->StatusText(), text);
        const QString shown = Form->StatusLabel->text();
        EXPECT_TRUE(shown.startsWith("Copying Sipura")) << shown.toStdString();
        // A cut text ends in U+2026, the one-character ellipsis, and must fit inside the label's
        // contents width.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(Form->StatusLabel->fontMetrics().horizontalAdvance(shown), Form->StatusLabel->contentsRect().width());
        // The tooltip is HTML; turning it back into plain text must give the exact text, so the
        // markup has to be escaped and the double spaces kept.
        QTextDocument tip;
        tip.setHtml(Form->StatusLabel->toolTip());
        EXPECT_EQ(tip.toPlainText().toStdString(), text);
    }

    // Room made later shows more of the text.
    const QString cut = Form->StatusLabel->text();
    // Widening the window by 200 pixels must let the label show more characters than before.
    Form->resize(size.width() + 200, size.height());
    QApplication::processEvents();
    EXPECT_GT(Form->StatusLabel->text().size(), cut.size());
}

TEST_F(StartUp, FirstRunWithoutSettingsFile)
{
    Start();
    EXPECT_EQ(Form->DeviceAddress, "");
    // Start alone writes no settings file.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));

    // The script catches any message box during Stop; there must be none.
    TBoxScript boxes;
    Stop();
    EXPECT_TRUE(boxes.Boxes.empty());
    // Stop writes the file even when the address is empty.
    EXPECT_EQ(ReadFile(SettingsFile()), "[Device]\nBaseURL=\n");
}

TEST_F(StartUp, SettingsFileWithoutTheKeyGivesEmptyAddress)
{
    std::filesystem::create_directory(ConfigDir);
    // A BaseURL key in another group is not read as the address.
    WriteFile(SettingsFile(), "[Other]\nBaseURL=10.0.0.1\n");
    Start();
    EXPECT_EQ(Form->DeviceAddress, "");
}

// OK takes the text as typed at once and writes it to the settings file
// (the session may end without Exit); Cancel, Escape and the close button
// leave the address.
TEST_F(StartUp, ConfigurationDialogChangesTheAddress)
{
    std::filesystem::create_directory(ConfigDir);
    WriteFile(SettingsFile(), "[Device]\nBaseURL=10.0.0.1\n");
    Start();
    EXPECT_EQ(Form->DeviceAddress, "10.0.0.1");

    OnNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog, SettingsDialog);
        EXPECT_EQ(SettingsDialog->AddressEdit->text(), "10.0.0.1");
        // The address field has focus when the dialog opens, so typing and Return go straight to
        // it.
        EXPECT_EQ(SettingsDialog->focusWidget(), SettingsDialog->AddressEdit);
        SettingsDialog->AddressEdit->clear();
        QTest::keyClicks(SettingsDialog->AddressEdit, "my-sipura:8080");
        // Return in the address field acts as OK.
        QTest::keyClick(SettingsDialog->AddressEdit, Qt::Key_Return);
    });
    Form->ConfigurationAction->trigger();
    EXPECT_FALSE(SettingsDialog->isVisible());
    EXPECT_EQ(Form->DeviceAddress, "my-sipura:8080");
    EXPECT_EQ(ReadFile(SettingsFile()), "[Device]\nBaseURL=my-sipura:8080\n");

    // Each way of cancelling runs after an "X" is typed, so an unchanged address shows the typed
    // text was thrown away.
    const std::function<void(QWidget*)> cancels[] = {
        [](QWidget*) { QTest::keyClick(SettingsDialog->AddressEdit, Qt::Key_Escape); },
        [](QWidget*) { SettingsDialog->CancelButton->click(); },
        [](QWidget* dialog) { dialog->close(); },
    };
    for (const auto& cancel : cancels) {
        OnNextModal([&](QWidget* dialog) {
            EXPECT_EQ(SettingsDialog->AddressEdit->text(), "my-sipura:8080");
            QTest::keyClicks(SettingsDialog->AddressEdit, "X");
            cancel(dialog);
        });
        // ConfigurationClick is called directly here, while the first round went through the menu
        // action.
        Form->ConfigurationClick();
        EXPECT_FALSE(SettingsDialog->isVisible());
        EXPECT_EQ(Form->DeviceAddress, "my-sipura:8080");
    }

    // OK with unchanged text must keep the address as it was.
    OnNextModal([](QWidget*) { SettingsDialog->OkButton->click(); });  // "&Ok" with the text unchanged
    Form->ConfigurationClick();
    EXPECT_EQ(Form->DeviceAddress, "my-sipura:8080");

    Stop();
    EXPECT_EQ(ReadFile(SettingsFile()), "[Device]\nBaseURL=my-sipura:8080\n");
    // Restarting reads back what Stop wrote, closing the round trip.
    Start();
    EXPECT_EQ(Form->DeviceAddress, "my-sipura:8080");
}

// An address pasted from a browser loses its "http://" and trailing "/",
// in the dialog and in the settings file; "https://" is refused with the
// reason; the page's path is kept in "Page" when it is not the default.
TEST_F(StartUp, ConfigurationDialogTakesAPastedAddressAndThePage)
{
    std::filesystem::create_directory(ConfigDir);
    // The scheme is stripped regardless of letter case, and the trailing slash is dropped too.
    WriteFile(SettingsFile(), "[Device]\nBaseURL=HTTP://10.0.0.1:8080/\n");
    Start();
    EXPECT_EQ(Form->DeviceAddress, "10.0.0.1:8080");
    // With no Page key in the file, the page is "/admin/advanced".
    EXPECT_EQ(Form->DevicePage, "/admin/advanced");

    OnNextModal([](QWidget*) {
        EXPECT_EQ(SettingsDialog->PageEdit->text(), "/admin/advanced");
        SettingsDialog->AddressEdit->setText("http://192.168.0.2/");
        SettingsDialog->PageEdit->setText("/admin/voice/advanced");
        SettingsDialog->OkButton->click();
    });
    Form->ConfigurationClick();
    EXPECT_EQ(Form->DeviceAddress, "192.168.0.2");
    EXPECT_EQ(Form->DevicePage, "/admin/voice/advanced");

    // What can't be taken keeps the dialog open with the text as typed, the
    // reason under the fields and the field at fault in focus.
    const struct {
        // Each refused case gives the expected reason text and says whether focus should move to
        // the page field instead of the address field.
        QString Address, Page, Reason;
        bool PageAtFault;
    } refused[] = {
        {"https://192.168.0.3", "/admin/advanced",
         "IP address: The adapter is reached over plain HTTP: \"https://\" addresses can't be used; give the "
         "address without it",
         false},
        {"192.168.1.999", "/admin/advanced",
         "IP address: \"192.168.1.999\" is not an IPv4 address: 999 is over 255 (each of its four numbers is 0 to "
         "255)",
         false},
        {"192.168.0.3:0", "/admin/advanced", "IP address: \"0\" is not a port: a port is a number from 1 to 65535",
         false},
        {"my adapter", "/admin/advanced",
         "IP address: \"my adapter\" is not a host name: it may hold only letters, digits, hyphens and dots", false},
        {"192.168.0.3", "admin advanced", "Page: The page's path has to start with \"/\"", true},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Address.toStdString());
        TBoxScript boxes;
        OnNextModal([&](QWidget*) {
            SettingsDialog->AddressEdit->setText(c.Address);
            SettingsDialog->PageEdit->setText(c.Page);
            SettingsDialog->OkButton->click();
            EXPECT_TRUE(SettingsDialog->isVisible());
            EXPECT_TRUE(SettingsDialog->ProblemLabel->isVisibleTo(SettingsDialog));
            EXPECT_EQ(SettingsDialog->ProblemLabel->text(), c.Reason);
            EXPECT_EQ(SettingsDialog->AddressEdit->text(), c.Address);
            EXPECT_EQ(SettingsDialog->PageEdit->text(), c.Page);
            EXPECT_EQ(SettingsDialog->focusWidget(),
                      c.PageAtFault ? SettingsDialog->PageEdit : SettingsDialog->AddressEdit);
            SettingsDialog->CancelButton->click();
        });
        // After a refusal, Cancel must leave the address and page as they were, with no message
        // box shown.
        Form->ConfigurationClick();
        EXPECT_TRUE(boxes.Boxes.empty());
        EXPECT_EQ(Form->DeviceAddress, "192.168.0.2");
        EXPECT_EQ(Form->DevicePage, "/admin/voice/advanced");
    }
    EXPECT_EQ(Form->DeviceAddress, "192.168.0.2");

    Stop();
    // The Page key is written only because the page differs from the default.
    EXPECT_EQ(ReadFile(SettingsFile()), "[Device]\nBaseURL=192.168.0.2\nPage=/admin/voice/advanced\n");
    Start();
    EXPECT_EQ(Form->DevicePage, "/admin/voice/advanced");
    OnNextModal([](QWidget*) {
        // An empty page field means the default page, so the Page key disappears from the file.
        SettingsDialog->PageEdit->clear();  // empty: the default page
        SettingsDialog->OkButton->click();
    });
    Form->ConfigurationClick();
    Stop();
    EXPECT_EQ(ReadFile(SettingsFile()), "[Device]\nBaseURL=192.168.0.2\n");
}

// An address copied from the browser's address bar, in the settings file
// or the dialog, is the address plus the page; a Page box changed to
// another page is refused with the reason.
TEST_F(StartUp, AnAddressWithItsPageIsTheAddressAndThePage)
{
    std::filesystem::create_directory(ConfigDir);
    // A page following the address in BaseURL is split off into DevicePage.
    WriteFile(SettingsFile(), "[Device]\nBaseURL=192.168.0.5:8080/admin/voice/advanced\n");
    Start();
    EXPECT_EQ(Form->DeviceAddress, "192.168.0.5:8080");
    EXPECT_EQ(Form->DevicePage, "/admin/voice/advanced");

    OnNextModal([](QWidget*) {
        // The scheme and trailing slash are stripped before the path is split into address and
        // page.
        SettingsDialog->AddressEdit->setText("http://192.168.0.6/admin/advanced/");
        SettingsDialog->OkButton->click();
    });
    Form->ConfigurationClick();
    EXPECT_EQ(Form->DeviceAddress, "192.168.0.6");
    EXPECT_EQ(Form->DevicePage, "/admin/advanced");

    TBoxScript boxes;
    OnNextModal([](QWidget*) {
        SettingsDialog->AddressEdit->setText("192.168.0.7/admin/voice/advanced");
        // Giving one page in the address and a different one in the Page field is refused.
        SettingsDialog->PageEdit->setText("/admin/other");
        SettingsDialog->OkButton->click();
        EXPECT_TRUE(SettingsDialog->isVisible());
        EXPECT_EQ(SettingsDialog->ProblemLabel->text(),
                  "IP address: the address names the page /admin/voice/advanced and the page given is "
                  "/admin/other: give the page once");
        SettingsDialog->CancelButton->click();
    });
    Form->ConfigurationClick();
    EXPECT_EQ(Form->DeviceAddress, "192.168.0.6");
    Stop();
    // "/admin/advanced" is the default page, so no Page key is written.
    EXPECT_EQ(ReadFile(SettingsFile()), "[Device]\nBaseURL=192.168.0.6\n");
}

TEST_F(StartUp, AddressSurvivesTheSettingsFileByteForByte)
{
    // These addresses hold characters an INI-style file could read as syntax or trim away: "=",
    // backslash, quotes, "#", ";", commas, tabs, edge spaces, an "@ByteArray(" prefix, and a byte
    // that is not UTF-8.
    const std::string addresses[] = {
        "192.168.0.10:8080",
        " http://my adapter;1:80/x ",
        "a=b\\c\"d#e",
        "@ByteArray(x)",
        "caf\xC3\xA9.local",
        "caf\xE9.local",  // not UTF-8
        "tab\there",
        "10.0.0.1,2, 3",
    };
    for (const std::string& address : addresses) {
        // Each address goes through a full Stop and Start, so it must be written to and read back
        // from the file byte for byte.
        Start();
        Form->DeviceAddress = address;
        Stop();
        Start();
        EXPECT_EQ(Form->DeviceAddress, address);
        Stop();
    }
}

TEST_F(StartUp, AddressKeepsBytesTheDialogCannotShow)
{
    Start();
    Form->DeviceAddress = "caf\xE9";
    // The line edit cannot show the lone non-UTF-8 byte, yet accepting without editing must keep
    // the original bytes.
    OnNextModal([](QWidget*) { QTest::keyClick(SettingsDialog->AddressEdit, Qt::Key_Return); });
    Form->ConfigurationClick();
    EXPECT_EQ(Form->DeviceAddress, "caf\xE9");
}

TEST_F(StartUp, SettingsFileThatCannotBeWrittenReachesTheErrorReport)
{
    // A directory where the file should be: nobody can write it, root neither.
    std::filesystem::create_directories(SettingsFile());
    Start();
    Form->DeviceAddress = "10.0.0.2";

    TBoxScript boxes;
    Stop();
    // The failure must produce exactly one error box naming the file.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(boxes.Boxes[0].Title, "Dovrani");
    EXPECT_EQ(boxes.Boxes[0].Text, "Unable to write to " + SettingsFile().string() + ".");
    // Shut-down still finishes after the failed write.
    EXPECT_EQ(MainWindow, nullptr);  // shut-down went on
}

TEST_F(StartUp, ExitEndsTheEventLoop)
{
    Start();
    Form->show();
    // The zero-delay timer queues the trigger to run once exec() has started the event loop;
    // exec() must then return 0 and leave the window hidden.
    QTimer::singleShot(0, Form->ExitAction, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Form->isVisible());
}

}  // namespace
