// The Adapters table (Adapters > All Adapters…): names, addresses and pages
// edited in place and checked as the list checks them, sorting, the filter
// over every column, commands on several chosen rows, and Add's fields.
#include "BoxScript.h"
#include "ProductPage.h"
#include "WindowFixture.h"
#include "dialogs/AdaptersTableDialog.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <filesystem>

namespace {

// Runs `action` on the modal window open once `ready` says it is the one
// (a window closed may leave its place to the next one made).
void OnModalWhen(std::function<bool(QWidget*)> ready, std::function<void(QWidget*)> action, int triesLeft = 500)
{
    QTimer::singleShot(10, [ready, action, triesLeft] {
        QWidget* window = QApplication::activeModalWidget();
        if ((window == nullptr || !ready(window)) && triesLeft > 0)
            return OnModalWhen(ready, action, triesLeft - 1);
        if (window == nullptr || !ready(window))
            return static_cast<void>(ADD_FAILURE() << "the modal window did not open");
        action(window);
    });
}

class AdaptersTable : public WindowFixture {
protected:
    // Opens the table and runs `action` on it once what the entries tell
    // is shown.
    void WithTable(const std::function<void(TAdaptersTableDialog&)>& action)
    {
        OnNextModal([&](QWidget* window) {
            auto* dialog = qobject_cast<TAdaptersTableDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            Settle(*dialog);
            action(*dialog);
            dialog->close();
        });
        Form->AdaptersDialogAction->trigger();
    }

    static void Settle(TAdaptersTableDialog& dialog)
    {
        for (int i = 0; i < 500 && dialog.Reading(); ++i)
            QTest::qWait(5);
        QTest::qWait(20);
    }

    // The names shown, top to bottom.
    static std::vector<QString> Names(TAdaptersTableDialog& dialog)
    {
        std::vector<QString> names;
        for (int row = 0; row < dialog.Shown().rowCount(); ++row)
            names.push_back(dialog.Shown().index(row, NameColumn).data().toString());
        return names;
    }

    static QModelIndex CellOf(TAdaptersTableDialog& dialog, const QString& name, int column)
    {
        for (int row = 0; row < dialog.Shown().rowCount(); ++row)
            if (dialog.Shown().index(row, NameColumn).data().toString() == name)
                return dialog.Shown().index(row, column);
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }

    // Keeps `content` as the entry of `name`, with a kept page naming a
    // product and MAC address.
    static void BackedUp(const std::string& name, const std::string& content, const std::string& product,
                         const std::string& mac)
    {
        TEntryVersions(".").Replace(name + ".Sipura", content, CompressPage(PageOfProduct(product, mac)),
                                    TStateSource::Now(TKeptCause::Backup));
    }
};

// Each edit as the cell's editor commits it: refused ones say why and leave
// the list file and the cell as they were; a name renames the entry file
// and its versions with the list line.
TEST_F(AdaptersTable, EditsAreCheckedAsTheListChecksThem)
{
    WriteFile(WorkDir / "Adapters.list", "front 127.0.0.2\nback 127.0.0.3  # desk\n");
    BackedUp("front", "1=a\r\n", "SPA-3000", "000E08123456");
    BackedUp("front", "1=b\r\n", "SPA-3000", "000E08123456");
    Start();
    Form->ChooseAdapter(*Form->Adapters->Find("back"));
    struct TCase {
        QString Row;
        TAdapterColumn Column;
        QString Typed;
        bool Refused;
        std::string List;  // the list file after
    };
    const std::string renamed = "reception 127.0.0.2\n";
    const TCase cases[] = {
        {"front", NameColumn, "reception", false, renamed + "back 127.0.0.3  # desk\n"},
        {"back", NameColumn, "reception", true, renamed + "back 127.0.0.3  # desk\n"},
        {"back", NameColumn, "two words", true, renamed + "back 127.0.0.3  # desk\n"},
        {"back", AddressColumn, "https://127.0.0.7", true, renamed + "back 127.0.0.3  # desk\n"},
        {"back", AddressColumn, "127.0.0.1:99999", true, renamed + "back 127.0.0.3  # desk\n"},
        {"back", AddressColumn, "http://127.0.0.7:8080/", false, renamed + "back 127.0.0.7:8080  # desk\n"},
        {"back", PageColumn, "admin", true, renamed + "back 127.0.0.7:8080  # desk\n"},
        {"back", AddressColumn, "127.0.0.7:8080/admin/voice/advanced", false,
         renamed + "back 127.0.0.7:8080 /admin/voice/advanced  # desk\n"},
        {"back", PageColumn, "", false, renamed + "back 127.0.0.7:8080  # desk\n"},
        {"back", NameColumn, "lobby", false, renamed + "lobby 127.0.0.7:8080  # desk\n"},
    };
    WithTable([&](TAdaptersTableDialog& dialog) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Row.toStdString() + " " + std::to_string(c.Column) + " " + c.Typed.toStdString());
            TBoxScript script;
            const QModelIndex cell = CellOf(dialog, c.Row, c.Column);
            const QString before = cell.data().toString();
            dialog.Shown().setData(cell, c.Typed);
            Settle(dialog);
            EXPECT_EQ(ReadFile(WorkDir / "Adapters.list"), c.List);
            EXPECT_EQ(script.Boxes.size(), c.Refused ? 1u : 0u);
            if (c.Refused)
                EXPECT_EQ(CellOf(dialog, c.Row, c.Column).data().toString(), before);
        }
        EXPECT_EQ(Names(dialog), (std::vector<QString>{"reception", "lobby"}));
        EXPECT_EQ(CellOf(dialog, "reception", MacColumn).data().toString(), "000E08123456");
    });
    // The current adapter followed its line.
    EXPECT_EQ(Form->DeviceAddress, "127.0.0.7:8080");
    EXPECT_FALSE(std::filesystem::exists(WorkDir / "front.Sipura"));
    EXPECT_EQ(ReadFile(WorkDir / "reception.Sipura"), "1=b\r\n");
    EXPECT_EQ(TEntryVersions(".").List("reception.Sipura").size(), 1u);
    ASSERT_EQ(Form->EntryCount(), 1);
    EXPECT_EQ(Form->EntryName(0), "reception");
}

// Rows sort by a header and filter by text in any column as it is typed;
// several rows chosen are acted on together; Write Its Entry Back sends an
// adapter's entry to that adapter after the usual question.
TEST_F(AdaptersTable, SortsFiltersAndActsOnTheChosenRows)
{
    WriteFile(WorkDir / "Adapters.list", "c 127.0.0.4\na 127.0.0.20\nb 127.0.0.3\n");
    BackedUp("b", "1=a\r\n", "PAP2T", "000E08BBBBBB");
    BackedUp("b", "1=b\r\n", "PAP2T", "000E08BBBBBB");
    Start();
    WithTable([&](TAdaptersTableDialog& dialog) {
        EXPECT_EQ(Names(dialog), (std::vector<QString>{"c", "a", "b"}));
        EXPECT_EQ(dialog.Table->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_FALSE(CellOf(dialog, "b", BackupColumn).data().toString().isEmpty());
        EXPECT_FALSE(CellOf(dialog, "b", ChangedColumn).data().toString().isEmpty());
        EXPECT_TRUE(CellOf(dialog, "a", ChangedColumn).data().toString().isEmpty());

        QTest::mouseClick(dialog.Table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(dialog.Table->horizontalHeader()->sectionViewportPosition(NameColumn) + 5, 5));
        EXPECT_EQ(Names(dialog), (std::vector<QString>{"a", "b", "c"}));
        dialog.Table->sortByColumn(ChangedColumn, Qt::DescendingOrder);
        EXPECT_EQ(Names(dialog).front(), "b");
        // Addresses by their numbers.
        dialog.Table->sortByColumn(AddressColumn, Qt::AscendingOrder);
        EXPECT_EQ(Names(dialog), (std::vector<QString>{"b", "c", "a"}));
        dialog.Table->sortByColumn(NameColumn, Qt::AscendingOrder);

        for (const auto& [typed, shown] : std::vector<std::pair<QString, std::vector<QString>>>{
                 {"pap2", {"b"}}, {"127.0.0.4", {"c"}}, {"000e08bb", {"b"}}, {"zzz", {}}, {"", {"a", "b", "c"}}}) {
            dialog.Filter->clear();
            QTest::keyClicks(dialog.Filter, typed);
            EXPECT_EQ(Names(dialog), shown) << typed.toStdString();
        }

        // a and c chosen by clicks, the second with Ctrl.
        auto* rows = dialog.Table->viewport();
        QTest::mouseClick(rows, Qt::LeftButton, {}, dialog.Table->visualRect(CellOf(dialog, "a", ProductColumn)).center());
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier,
                          dialog.Table->visualRect(CellOf(dialog, "c", ProductColumn)).center());
        ASSERT_EQ(dialog.Chosen().size(), 2u);
        EXPECT_EQ(dialog.Chosen()[0].Address, "127.0.0.20");
        EXPECT_FALSE(dialog.WriteBackButton->isEnabled());
        {
            // No entry, nothing to write.
            TBoxScript script;
            dialog.Table->clearSelection();
            dialog.Table->selectRow(CellOf(dialog, "a", NameColumn).row());
            dialog.WriteBackButton->click();
            ASSERT_EQ(script.Boxes.size(), 1u);
            EXPECT_EQ(script.Boxes[0].Text, "a has no entry to write back: back it up first");
        }
        {
            TBoxScript script;
            script.Answers.push_back(TAnswer::No);
            dialog.Table->clearSelection();
            dialog.Table->selectRow(CellOf(dialog, "b", NameColumn).row());
            dialog.WriteBackButton->click();
            EXPECT_EQ(Form->DeviceAddress, "127.0.0.3");
            ASSERT_FALSE(script.Boxes.empty());
            EXPECT_EQ(script.Boxes.back().Text.rfind("Are you sure you want to overwrite your current Sipura configuration", 0),
                      0u);
        }
        dialog.Table->clearSelection();
        for (const char* name : {"a", "c"})
            dialog.Table->selectionModel()->select(CellOf(dialog, name, NameColumn),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialog.RemoveButton->click();
        Settle(dialog);
        EXPECT_EQ(Names(dialog), (std::vector<QString>{"b"}));
    });
    EXPECT_EQ(ReadFile(WorkDir / "Adapters.list"), "b 127.0.0.3\n");
}

// Add asks for name, address and page with empty fields, whatever adapter
// is current; a refused line says why and asks again with what was typed.
TEST_F(AdaptersTable, AddAsksForNameAddressAndPage)
{
    WriteFile(WorkDir / "Adapters.list", "front 127.0.0.2\n");
    Start();
    Form->DeviceAddress = "127.0.0.5";
    TBoxScript script;
    std::vector<QString> first, second;
    const auto fields = [](QWidget* add) {
        std::vector<QString> texts;
        for (const char* name : {"AddAdapterName", "AddAdapterAddress", "AddAdapterPage"})
            texts.push_back(add->findChild<QLineEdit*>(name)->text());
        return texts;
    };
    WithTable([&](TAdaptersTableDialog& dialog) {
        OnNextModal([&](QWidget* add) {
            first = fields(add);
            add->findChild<QLineEdit*>("AddAdapterName")->setText("front");
            add->findChild<QLineEdit*>("AddAdapterAddress")->setText("127.0.0.4:8080");
            add->findChild<QLineEdit*>("AddAdapterPage")->setText("/admin/voice/advanced");
            const auto asksAgain = [](QWidget* window) {
                const auto* name = window->findChild<QLineEdit*>("AddAdapterName");
                return window->isVisible() && name != nullptr && name->text() == "front";
            };
            OnModalWhen(asksAgain, [&](QWidget* again) {
                second = fields(again);
                again->findChild<QLineEdit*>("AddAdapterName")->setText("side");
                qobject_cast<QDialog*>(again)->accept();
            });
            qobject_cast<QDialog*>(add)->accept();
        });
        dialog.AddButton->click();
        Settle(dialog);
        EXPECT_EQ(Names(dialog), (std::vector<QString>{"front", "side"}));
    });
    EXPECT_EQ(first, (std::vector<QString>{"", "", ""}));
    EXPECT_EQ(second, (std::vector<QString>{"front", "127.0.0.4:8080", "/admin/voice/advanced"}));
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_NE(script.Boxes[0].Text.find("the entry front is named on line 1 already"), std::string::npos);
    EXPECT_EQ(ReadFile(WorkDir / "Adapters.list"), "front 127.0.0.2\nside 127.0.0.4:8080 /admin/voice/advanced\n");
}

} // namespace
