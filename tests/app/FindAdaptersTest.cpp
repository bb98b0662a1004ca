// Adapters > "Find on Network…": the dialog scans a loopback range (never
// the range it starts with, the machine's own networks), shows what it
// found, adds one to the list under an edited name and makes one current.
#include "dialogs/FindAdaptersDialog.h"
#include "ProductPage.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"
#include "window/FindAdapters.h"
#include "dialogs/AdaptersTableDialog.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

// What the dialog did to the window's list and current adapter.
struct TFakeWindow {
    std::map<std::string, std::string> ListedAddresses;  // address -> list name
    std::map<std::string, std::string> ListedMacs;       // MAC address -> list name
    std::set<std::string> ListedNames;
    std::vector<std::string> Added;  // "name address page"
    std::string Used;                // "address page"
    std::map<std::string, std::string> Found;  // name -> MAC address the scan found

    TFindAdaptersHost Host()
    {
        return {[this](const std::string& address, const std::string& mac) {
                    if (const auto found = ListedMacs.find(mac); found != ListedMacs.end())
                        return found->second;
                    const auto found = ListedAddresses.find(address);
                    return found == ListedAddresses.end() ? std::string() : found->second;
                },
                [this](const std::string& name) { return ListedNames.count(name) > 0; },
                [this](const std::vector<TAdapterLine>& adapters) {
                    for (const auto& adapter : adapters) {
                        Added.push_back(adapter.Name + " " + adapter.Address + " " + adapter.PagePath);
                        ListedNames.insert(adapter.Name);
                        ListedAddresses[adapter.Address] = adapter.Name;
                    }
                },
                [this](const std::string& name, const TAdapterInventory& found) { Found[name] = found.Mac; },
                [this](const std::string& address, const std::string& pagePath) { Used = address + " " + pagePath; }};
    }
};

void WaitForTheScan(TFindAdaptersDialog& dialog)
{
    for (int i = 0; i < 500 && dialog.Scanning(); ++i)
        QTest::qWait(20);
    ASSERT_FALSE(dialog.Scanning());
}

void SelectRow(TFindAdaptersDialog& dialog, int row)
{
    dialog.Table->clearSelection();
    dialog.Table->selectRow(row);
}

TEST(FindAdapters, TheDialogFindsTheSimulatorsOfALoopbackRangeAndAddsOne)
{
    // Two adapters and one asking for a login, on one port.
    TSimulatorProcess phone(DOVRANI_SIMULATOR, {}, "127.0.0.2");
    const std::uint16_t port = phone.Port();
    TSimulatorProcess twoPort(DOVRANI_SIMULATOR, {"--model", "two-port"}, "127.0.0.3", port);
    TScriptedPeer login(
        {{{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"spa\"\r\nContent-Length: 0\r\n\r\n"}}}, port,
        "127.0.0.4");
    TSimulatorProcess router(DOVRANI_SIMULATOR, {"--model", "router"}, "127.0.0.5", port);
    const std::string at = ":" + std::to_string(port);

    TFakeWindow window;
    window.ListedAddresses = {{"127.0.0.3" + at, "desk"}};
    window.ListedNames = {"SPA-3000-123456"};
    TFindAdaptersDialog dialog(window.Host(), "/admin/advanced");
    // It starts with the machine's own networks, never loopback.
    EXPECT_EQ(dialog.RangeEdit->text(), TFindAdaptersDialog::OwnNetworks());
    EXPECT_FALSE(dialog.RangeEdit->text().contains("127."));

    dialog.RangeEdit->setText("127.0.0.2-127.0.0.6");
    dialog.PortBox->setValue(port);
    QTest::mouseClick(dialog.ScanButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.Scanning());
    EXPECT_EQ(dialog.ScanButton->text(), "Cancel");
    WaitForTheScan(dialog);
    EXPECT_EQ(dialog.ScanButton->text(), "&Scan");
    EXPECT_EQ(dialog.ProgressLabel->text(), "4 adapters found");
    EXPECT_EQ(dialog.Progress->value(), 5);

    ASSERT_EQ(dialog.Table->rowCount(), 4);
    const auto cell = [&](int row, int column) { return dialog.Table->item(row, column)->text().toStdString(); };
    // Name, address, product, software, MAC, in list, voice page; the name
    // proposed is taken, so it is numbered.
    EXPECT_EQ(cell(0, 0), "SPA-3000-123456-2");
    EXPECT_EQ(cell(0, 1), "127.0.0.2" + at);
    EXPECT_EQ(cell(0, 2), "SPA-3000");
    EXPECT_EQ(cell(0, 3), "3.1.20(GW)");
    EXPECT_EQ(cell(0, 4), "000E08123456");
    EXPECT_EQ(cell(0, 5), "no");
    EXPECT_EQ(cell(0, 6), "");
    // A listed adapter shows its list name.
    EXPECT_EQ(cell(1, 0), "desk");
    EXPECT_EQ(cell(1, 1), "127.0.0.3" + at);
    EXPECT_EQ(cell(1, 2), "PAP2T");
    EXPECT_EQ(cell(1, 5), "yes");
    EXPECT_EQ(cell(2, 1), "127.0.0.4" + at);
    EXPECT_EQ(cell(2, 2), "asks for a login");
    // A router is named with its voice page, where it is listed and used.
    EXPECT_EQ(cell(3, 2), "SPA-2102");
    EXPECT_EQ(cell(3, 6), "/admin/voice/advanced");

    // Names are edited before adding; a row already listed is not added
    // again; a name typed in a row not added stays.
    dialog.Table->item(0, 0)->setText("front");
    dialog.Table->item(3, 0)->setText("upstairs");
    SelectRow(dialog, 0);
    dialog.Table->selectionModel()->select(dialog.Table->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(dialog.AddButton->isEnabled());
    QTest::mouseClick(dialog.AddButton, Qt::LeftButton);
    EXPECT_EQ(window.Added, (std::vector<std::string>{"front 127.0.0.2" + at + " "}));
    EXPECT_EQ(window.Found["front"], "000E08123456");
    EXPECT_EQ(cell(0, 0), "front");
    EXPECT_EQ(cell(0, 5), "yes");
    EXPECT_EQ(cell(1, 0), "desk");
    EXPECT_EQ(cell(3, 0), "upstairs");
    EXPECT_EQ(cell(3, 5), "no");

    SelectRow(dialog, 3);
    QTest::mouseClick(dialog.UseButton, Qt::LeftButton);
    EXPECT_EQ(window.Used, "127.0.0.5" + at + " /admin/voice/advanced");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(FindAdapters, CancelStopsTheScanAndEscapeDoesNotCloseWhileItRuns)
{
    TScriptedPeer silent({{{}, false}}, 0, "127.0.0.6");
    TFakeWindow window;
    TFindAdaptersDialog dialog(window.Host(), "/admin/advanced");
    dialog.RangeEdit->setText("127.0.0.6");
    dialog.PortBox->setValue(silent.Port());
    dialog.show();
    QTest::mouseClick(dialog.ScanButton, Qt::LeftButton);
    ASSERT_TRUE(dialog.Scanning());
    // Escape stops the scan, not the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    WaitForTheScan(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ProgressLabel->text(), "Cancelled: 0 adapters found until then");
    EXPECT_EQ(dialog.Table->rowCount(), 0);
}

TEST(FindAdapters, ARangeThatCantBeScannedIsSaidAndNothingIsAsked)
{
    TFakeWindow window;
    TFindAdaptersDialog dialog(window.Host(), "/admin/advanced");
    dialog.RangeEdit->setText("127.0.0.2 localhost");
    QString said;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                said = box->text();
                box->accept();
            }
    });
    QTest::mouseClick(dialog.ScanButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.Scanning());
    EXPECT_TRUE(said.contains("names are not scanned")) << said.toStdString();
}

// Products that make no name (300 letters; the start of a writer's temporary
// file) through the window's own Find on Network: every row has all its
// cells, and Add to List adds each adapter under "adapter-" and its MAC.
class FindAdaptersWindow : public WindowFixture {};

TEST_F(FindAdaptersWindow, ProductsThatMakeNoNameAreListedAndAddedByTheirMac)
{
    const std::string letters(300, 'L');
    TSimulatorProcess phone(DOVRANI_SIMULATOR, {}, "127.0.0.2");
    const std::uint16_t port = phone.Port();
    TScriptedPeer longName({{{ProductPageAnswer(letters, "000E08AAAAAA")}}}, port, "127.0.0.3");
    TScriptedPeer temporary({{{ProductPageAnswer(".keep-AbC123", "000E08BBBBBB")}}}, port, "127.0.0.4");
    const std::string at = ":" + std::to_string(port);
    Start();

    std::vector<std::vector<QString>> rows;
    OnNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<TFindAdaptersDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->RangeEdit->setText("127.0.0.2-127.0.0.4");
        dialog->PortBox->setValue(port);
        QTest::mouseClick(dialog->ScanButton, Qt::LeftButton);
        WaitForTheScan(*dialog);
        for (int row = 0; row < dialog->Table->rowCount(); ++row) {
            auto& cells = rows.emplace_back();
            for (int column = 0; column < dialog->Table->columnCount(); ++column) {
                const QTableWidgetItem* item = dialog->Table->item(row, column);
                cells.push_back(item ? item->text() : QString("(no cell)"));
            }
        }
        dialog->Table->selectAll();
        QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
        dialog->CloseButton->click();
    });
    ShowFindAdapters(*Form);

    ASSERT_EQ(rows.size(), 3u);
    for (const auto& cells : rows)
        EXPECT_EQ(std::count(cells.begin(), cells.end(), QString("(no cell)")), 0);
    EXPECT_EQ(rows[1][0], "adapter-AAAAAA");
    EXPECT_EQ(rows[1][2], QString::fromStdString(letters));
    EXPECT_EQ(rows[2][0], "adapter-BBBBBB");
    EXPECT_EQ(ReadFile(WorkDir / "Adapters.list"), "SPA-3000-123456 127.0.0.2" + at + "\nadapter-AAAAAA 127.0.0.3" + at
                                                       + "\nadapter-BBBBBB 127.0.0.4" + at + "\n");
}

// An adapter listed under another address is known by the MAC address of
// its kept page and shows its list name; one added shows what the scan
// found of it in the Adapters table before any backup.
TEST_F(FindAdaptersWindow, AListedAdapterIsKnownByItsMacAndAnAddedOneShowsWhatTheScanFound)
{
    TSimulatorProcess phone(DOVRANI_SIMULATOR, {}, "127.0.0.2");
    const std::uint16_t port = phone.Port();
    TScriptedPeer lobby({{{ProductPageAnswer("SPA-9000", "000E08CCCCCC")}}}, port, "127.0.0.3");
    WriteFile(WorkDir / "Adapters.list", "reception 127.0.0.9\n");
    TEntryVersions(".").Replace("reception.Sipura", "1=a\r\n", CompressPage(PageOfProduct("SPA-3000", "000E08123456")),
                                TStateSource::Now(TKeptCause::Backup));
    Start();

    std::vector<QString> names;
    OnNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<TFindAdaptersDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->RangeEdit->setText("127.0.0.2-127.0.0.3");
        dialog->PortBox->setValue(port);
        QTest::mouseClick(dialog->ScanButton, Qt::LeftButton);
        WaitForTheScan(*dialog);
        ASSERT_EQ(dialog->Table->rowCount(), 2);
        names.push_back(dialog->Table->item(0, 0)->text());
        names.push_back(dialog->Table->item(0, 5)->text());
        dialog->Table->item(1, 0)->setText("lobby");
        dialog->Table->selectAll();
        QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
        names.push_back(dialog->Table->item(1, 0)->text());
        dialog->CloseButton->click();
    });
    ShowFindAdapters(*Form);
    EXPECT_EQ(names, (std::vector<QString>{"reception", "yes", "lobby"}));
    const std::string at = ":" + std::to_string(port);
    EXPECT_EQ(ReadFile(WorkDir / "Adapters.list"), "reception 127.0.0.9\nlobby 127.0.0.3" + at + "\n");

    std::vector<QString> lobbyRow;
    OnNextModal([&](QWidget* window) {
        auto* table = qobject_cast<TAdaptersTableDialog*>(window);
        ASSERT_NE(table, nullptr);
        // At once, before what the entries tell is read.
        const QAbstractItemModel& rows = table->Shown();
        for (int column : {NameColumn, ProductColumn, MacColumn, BackupColumn})
            lobbyRow.push_back(rows.index(1, column).data().toString());
        window->close();
    });
    Form->AdaptersDialogAction->trigger();
    EXPECT_EQ(lobbyRow, (std::vector<QString>{"lobby", "SPA-9000", "000E08CCCCCC", ""}));
}

} // namespace
