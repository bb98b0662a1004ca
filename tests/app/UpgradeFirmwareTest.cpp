// Adapters > "Upgrade Firmware…": the dialog offers the adapters of one
// product from their kept pages, previews the plan on simulators of
// loopback addresses, asks once and upgrades each adapter once, the image
// served by Debian's lighttpd; and the Adapters… table's Restart, sort and
// software filter.
#include "AdapterPage.h"
#include "BoxScript.h"
#include "SimulatorProcess.h"
#include "WebServerProcess.h"
#include "WindowFixture.h"
#include "device/DeviceHttp.h"
#include "dialogs/AdaptersTableDialog.h"
#include "dialogs/UpgradeFirmwareDialog.h"
#include "fleet/FleetRun.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// Each test gets its own temporary folder in Root. Simulators holds the simulator processes for as
// long as the fixture lives. Host collects the adapter lines that the dialog under test is built
// from.
class UpgradeFirmwareDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // QTemporaryDir can fail to create its directory; stopping here keeps every later path
        // from being built on a folder that does not exist.
        ASSERT_TRUE(Root.isValid());
        Folder = Root.path().toStdString();
        std::filesystem::create_directories(Folder + "/www");
        // permissions() without options replaces the bits, so the group gets nothing while others
        // can list and enter the folder. The image file later gets others_read added the same way,
        // so a process running as another user can reach www and read the file.
        std::filesystem::permissions(Folder, std::filesystem::perms::owner_all | std::filesystem::perms::others_read
                                                 | std::filesystem::perms::others_exec);
    }

    // Starts a simulator on 127.0.0.N, lists it and backs it up, so that its
    // kept page names its product.
    void Adapter(const std::string& name, int host, std::vector<std::string> options = {})
    {
        // The fixture's options go in front and the caller's follow them. Each adapter writes its
        // requests to Folder/<name>.log, which UpgradesAsked later reads.
        options.insert(options.begin(), {"--restart-ms", "300", "--request-log", Folder + "/" + name + ".log"});
        Simulators.push_back(
            std::make_unique<TSimulatorProcess>(DOVRANI_SIMULATOR, options, "127.0.0." + std::to_string(host)));
        TAdapterLine line;
        // Numbers start at 1: the first adapter gets size 0 + 1, before its line is pushed.
        line.Number = Host.Adapters.size() + 1;
        line.Name = name;
        line.Address = Simulators.back()->Address();
        TDeviceHttp http;
        BackUpAdapter(http, line, Folder, "/admin/advanced");
        Host.Adapters.push_back(line);
    }
    // rfind(prefix, 0) == 0 is a prefix test, so only request lines beginning with the upgrade
    // path are counted. A log that cannot be opened yields no lines and a count of 0.
    std::size_t UpgradesAsked(const std::string& name) const
    {
        std::ifstream in(Folder + "/" + name + ".log");
        std::size_t asked = 0;
        for (std::string line; std::getline(in, line);)
            asked += line.rfind("GET /admin/upgrade?", 0) == 0 ? 1 : 0;
        return asked;
    }
    static void WaitForTheRun(TUpgradeFirmwareDialog& dialog)
    {
        // Polls at most 1500 × 20 ms = 30 s. qWait keeps the event loop turning, so the dialog's
        // run can progress while the test waits.
        for (int i = 0; i < 1500 && dialog.Running(); ++i)
            QTest::qWait(20);
        ASSERT_FALSE(dialog.Running());
    }

    QTemporaryDir Root;
    std::string Folder;
    TUpgradeFirmwareHost Host;
    std::vector<std::unique_ptr<TSimulatorProcess>> Simulators;
};

// front and back run the default model and share one product; pap runs the two-port model and
// forms the second product. Preview must send no upgrade, and Upgrade must send exactly one to
// each chosen adapter.
TEST_F(UpgradeFirmwareDialog, PreviewsThePlanOfOneProductThenUpgradesEachAdapterOnce)
{
    // The image is fetched from a real lighttpd, so the test cannot run without it.
    if (!TWebServerProcess::Installed())
        GTEST_SKIP() << "lighttpd is not installed at " << TWebServerProcess::Program << " (dev.sh installs it)";
    TWebServerProcess server(Folder + "/www", Folder);
    // The image carries the target version text; the permission added below lets the server read
    // it.
    std::ofstream(Folder + "/www/spa.img", std::ios::binary) << "firmware SPA-3000 3.1.22(GW)\n\x7f\x01";
    std::filesystem::permissions(Folder + "/www/spa.img", std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    Adapter("front", 2);
    Adapter("pap", 3, {"--model", "two-port"});
    Adapter("back", 4);
    Host.Folder = Folder;
    Host.DefaultPage = "/admin/advanced";
    TBoxScript boxes;

    TUpgradeFirmwareDialog dialog(Host);
    // Two products come from three adapters: SPA-3000 first, from front and back, and PAP2T from
    // pap.
    ASSERT_EQ(dialog.ProductBox->count(), 2);
    EXPECT_EQ(dialog.ProductBox->itemText(0), "SPA-3000");
    EXPECT_EQ(dialog.ProductBox->itemText(1), "PAP2T");
    // The adapters of the product chosen, checked.
    ASSERT_EQ(dialog.AdapterList->count(), 2);
    // pap sits between front and back in Host.Adapters but belongs to the other product. So the
    // list holds front then back, and row 1 is Adapters[2].
    EXPECT_EQ(dialog.AdapterList->item(1)->text().toStdString(), "back (" + Host.Adapters[2].Address + ")");
    EXPECT_EQ(dialog.AdapterList->item(1)->checkState(), Qt::Checked);
    // Changing the product rebuilds the list (1 row for PAP2T), and going back to index 0 brings
    // the two SPA-3000 rows back for the rest of the test.
    dialog.ProductBox->setCurrentIndex(1);
    ASSERT_EQ(dialog.AdapterList->count(), 1);
    dialog.ProductBox->setCurrentIndex(0);
    // Upgrade stays disabled until a preview has run.
    EXPECT_FALSE(dialog.UpgradeButton->isEnabled());

    dialog.UrlEdit->setText(QString::fromStdString(server.Url() + "/spa.img"));
    dialog.VersionEdit->setText("3.1.22(GW)");
    QTest::mouseClick(dialog.PreviewButton, Qt::LeftButton);
    WaitForTheRun(dialog);
    // Both adapters are at 3.1.20(GW), so both are counted to upgrade and none are at the target.
    EXPECT_EQ(dialog.Report->toPlainText().toStdString(),
              "front: 3.1.20(GW) -> 3.1.22(GW)\nback: 3.1.20(GW) -> 3.1.22(GW)\n"
              "2 adapters to upgrade to 3.1.22(GW); 0 already at it; 0 skipped; 0 failed. Upgrade sends the image");
    EXPECT_TRUE(dialog.UpgradeButton->isEnabled());
    // Preview only reads; the log must hold no upgrade request yet.
    EXPECT_EQ(UpgradesAsked("front"), 0u);

    // The single scripted Yes answers the one confirmation that Upgrade asks before sending
    // anything.
    boxes.Answers = {TAnswer::Yes};
    QTest::mouseClick(dialog.UpgradeButton, Qt::LeftButton);
    WaitForTheRun(dialog);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "Upgrade 2 adapters to 3.1.22(GW)?");
    // The confirmation defaults to No, so a stray Enter does not upgrade.
    EXPECT_EQ(boxes.Boxes[0].Extras.Default, TAnswer::No);
    EXPECT_EQ(dialog.Report->toPlainText().toStdString(),
              "front: upgraded from 3.1.20(GW) to 3.1.22(GW)\nback: upgraded from 3.1.20(GW) to 3.1.22(GW)\n"
              "Upgraded 2 of 2 adapters to 3.1.22(GW); 0 already at it; 0 skipped; 0 failed");
    // After a finished upgrade the button is disabled again.
    EXPECT_FALSE(dialog.UpgradeButton->isEnabled());
    EXPECT_EQ(UpgradesAsked("front"), 1u);
    EXPECT_EQ(UpgradesAsked("back"), 1u);
    EXPECT_EQ(UpgradesAsked("pap"), 0u);
}

// WorkDir, Start, Form, WriteFile and ReadFile come from WindowFixture.
class RestartWindow : public WindowFixture {};

TEST_F(RestartWindow, RestartAsksOnceAndWaitsForTheSelectedAdapter)
{
    const std::string log = (WorkDir / "front.log").string();
    // Without a third argument the simulator picks its own address, which is written into
    // Adapters.list below.
    TSimulatorProcess front(DOVRANI_SIMULATOR, {"--restart-ms", "300", "--request-log", log});
    WriteFile(WorkDir / "Adapters.list", "front " + front.Address() + "\n");
    Start();
    TBoxScript script;
    script.Answers = {TAnswer::Yes};
    // The handler is set up before the action is triggered, because everything asserted after the
    // trigger depends on what the handler did inside the modal table.
    OnNextModal([&](QWidget* dialog) {
        auto* table = dialog->findChild<QTableView*>("AdaptersTable");
        ASSERT_NE(table, nullptr);
        table->selectRow(0);
        // The text is matched with its mnemonic ampersand, exactly as the button carries it.
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "Res&tart")
                button->click();
        dialog->close();
    });
    Form->AdaptersDialogAction->trigger();
    ASSERT_EQ(script.Boxes.size(), 2u);
    // Two boxes: the question answered Yes, then the result, whose informative text names each
    // adapter.
    EXPECT_EQ(script.Boxes[0].Text, "Restart 1 adapter?");
    EXPECT_EQ(script.Boxes[1].Text, "Restarted 1 of 1 adapter");
    EXPECT_EQ(script.Boxes[1].Extras.Informative, "front: restarted and answering again");
    // The log proves the simulator actually received the reboot request, not only that the dialog
    // reported it.
    EXPECT_EQ(ReadFile(log).find("GET /admin/reboot\n") != std::string::npos, true) << ReadFile(log);
}

// The table sorts by software and shows only the adapters of the software a
// filter names.
TEST_F(RestartWindow, TheAdaptersTableSortsAndFiltersBySoftware)
{
    // The names stand against the versions: "older" runs 3.1.20(GW) and "newer" runs 3.1.19(GW).
    // An ascending software sort therefore puts "newer" first, while the unsorted table starts
    // with "older".
    TSimulatorProcess older(DOVRANI_SIMULATOR, {"--software", "3.1.20(GW)"});
    TSimulatorProcess newer(DOVRANI_SIMULATOR, {"--software", "3.1.19(GW)"});
    WriteFile(WorkDir / "Adapters.list", "older " + older.Address() + "\nnewer " + newer.Address() + "\n");
    Start();
    {
        // The box script lives only for the backup, so any box that the backup shows is answered
        // here and not inside the table below.
        TBoxScript script;
        Form->BackUpAllAction->trigger();
    }
    OnNextModal([&](QWidget* dialog) {
        auto* table = qobject_cast<TAdaptersTableDialog*>(dialog);
        ASSERT_NE(table, nullptr);
        // Waits at most 500 × 10 ms for the table to finish reading the adapters; processEvents
        // then delivers what the read queued.
        for (int i = 0; i < 500 && table->Reading(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        const auto cell = [&](int row, int column) { return table->Shown().index(row, column).data().toString(); };
        EXPECT_EQ(cell(0, NameColumn), "older");
        table->Table->sortByColumn(SoftwareColumn, Qt::AscendingOrder);
        EXPECT_EQ(cell(0, NameColumn), "newer");
        EXPECT_EQ(cell(0, SoftwareColumn), "3.1.19(GW)");
        // "3.1.20" matches only the software of "older", so one row remains.
        table->Filter->setText("3.1.20");
        ASSERT_EQ(table->Shown().rowCount(), 1);
        EXPECT_EQ(cell(0, NameColumn), "older");
        dialog->close();
    });
    Form->AdaptersDialogAction->trigger();
}

} // namespace
