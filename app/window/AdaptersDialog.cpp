// "All Adapters… (N)": the folder's adapter list as a table (name, address,
// product, software, MAC address, last backup, last result) that sorts by a
// column's header and shows only the software a filter names, with Add (the
// current adapter under a name asked for), Remove, Make Current, Back Up
// Selected and Restart. The table is filled again whenever the list changes,
// another program's edit included; the buttons act on the adapters named by
// the rows chosen, as the list has them now.
#include "window/MainWindow.h"

#include "fleet/Inventory.h"
#include "platform/Platform.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace {

QStringList AdapterColumns()
{
    return {"Name", "Address", "Product", "Software", "MAC", "Last backup", "Last result"};
}

} // namespace

void TMainWindow::ShowAdaptersDialog()
{
    LoadAdapterList();
    QDialog dialog(this);
    dialog.setObjectName("AdaptersDialog");
    dialog.setWindowTitle("Adapters");
    auto* layout = new QVBoxLayout(&dialog);
    auto* table = new QTableWidget(0, AdapterColumns().size(), &dialog);
    table->setObjectName("AdaptersTable");
    table->setHorizontalHeaderLabels(AdapterColumns());
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // List order until a header is clicked.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    layout->addWidget(table);
    // The rows sort by a column's header and show only the software asked for.
    auto* softwareFilter = new QLineEdit(&dialog);
    softwareFilter->setObjectName("SoftwareFilter");
    softwareFilter->setPlaceholderText("Show only adapters whose software contains…");
    softwareFilter->setClearButtonEnabled(true);
    layout->addWidget(softwareFilter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* add = buttons->addButton("&Add…", QDialogButtonBox::ActionRole);
    QPushButton* remove = buttons->addButton("&Remove", QDialogButtonBox::ActionRole);
    QPushButton* makeCurrent = buttons->addButton("&Make Current", QDialogButtonBox::ActionRole);
    QPushButton* backUp = buttons->addButton("&Back Up Selected", QDialogButtonBox::ActionRole);
    QPushButton* restart = buttons->addButton("Res&tart", QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    const auto filter = [&] {
        for (int row = 0; row < table->rowCount(); ++row)
            table->setRowHidden(row, !table->item(row, 3)->text().contains(softwareFilter->text(), Qt::CaseInsensitive));
    };
    // The entry name of a row, as its Name cell holds it.
    const auto rowName = [&](int row) { return table->item(row, 0)->data(Qt::UserRole).toByteArray().toStdString(); };
    const auto fill = [&] {
        std::set<std::string> chosen;
        for (const auto& index : table->selectionModel()->selectedRows())
            chosen.insert(rowName(index.row()));
        table->clearSelection();
        table->setSortingEnabled(false);
        const std::size_t count = Adapters ? Adapters->Size() : 0;
        table->setRowCount(static_cast<int>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const TKeptAdapter kept = ReadKeptAdapter(".", Adapters->Adapters()[i]);
            const auto result = AdapterResults.find(kept.Adapter.Name);
            std::string last;
            if (result != AdapterResults.end())
                last = result->second.Ok ? ChangeText(result->second) : "failed: " + result->second.Error;
            const std::string cells[] = {kept.Adapter.Name, kept.Adapter.Address, kept.Inventory.Product,
                                         kept.Inventory.Software, kept.Inventory.Mac,
                                         kept.BackedUp ? IsoTime(*kept.BackedUp) : std::string(), last};
            for (int column = 0; column < AdapterColumns().size(); ++column)
                table->setItem(static_cast<int>(i), column, new QTableWidgetItem(ShownText(cells[column])));
            table->item(static_cast<int>(i), 0)->setData(Qt::UserRole, QByteArray::fromStdString(kept.Adapter.Name));
            if (chosen.count(kept.Adapter.Name) > 0)
                table->selectionModel()->select(table->model()->index(static_cast<int>(i), 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        table->resizeColumnsToContents();
        table->setSortingEnabled(true);
        filter();
    };
    // The adapters the chosen rows name, as the list has them now; a name
    // the list no longer holds is left out.
    const auto selected = [&] {
        std::set<int> rows;
        for (const auto& index : table->selectionModel()->selectedRows())
            rows.insert(index.row());
        std::vector<std::string> names;
        for (int row : rows)
            names.push_back(rowName(row));
        LoadAdapterList();
        std::vector<TAdapterLine> adapters;
        for (const auto& name : names)
            if (const TAdapterLine* adapter = Adapters ? Adapters->Find(name) : nullptr)
                adapters.push_back(*adapter);
        return adapters;
    };
    // A list edit refused or failed says why; the table shows the list as it
    // is (filled again as the list changes).
    const auto edit = [&](const std::function<void()>& change) {
        try {
            change();
        } catch (const std::exception& e) {
            ShowMessageBox(e.what(), TMsgKind::Error);
        }
        LoadAdapterList();
    };
    connect(add, &QPushButton::clicked, &dialog, [&] {
        if (DeviceAddress.empty()) {
            ShowMessageBox("Enter the adapter's address in Options > Configuration first", TMsgKind::Error);
            return;
        }
        const auto name = InputBox("Add Adapter", "Entry name for the adapter at " + DeviceAddress + ":", "");
        if (name)
            edit([&] { AddAdapter(".", *name, DeviceAddress, DevicePage == DefaultPagePath ? "" : DevicePage); });
    });
    connect(remove, &QPushButton::clicked, &dialog, [&] {
        for (const auto& adapter : selected())
            edit([&] { RemoveAdapter(".", adapter.Name); });
    });
    connect(makeCurrent, &QPushButton::clicked, &dialog, [&] {
        const auto adapters = selected();
        if (adapters.size() == 1)
            ChooseAdapter(adapters.front());
    });
    connect(backUp, &QPushButton::clicked, &dialog, [&] {
        const auto adapters = selected();
        if (!adapters.empty())
            BackUpAdapters(adapters);
        fill();
    });
    connect(restart, &QPushButton::clicked, &dialog, [&] {
        const auto adapters = selected();
        if (!adapters.empty())
            RestartAdapters(adapters);
        fill();
    });
    connect(softwareFilter, &QLineEdit::textChanged, &dialog, [&] { filter(); });
    connect(this, &TMainWindow::AdapterListChanged, &dialog, fill);
    fill();
    dialog.resize(720, 320);
    dialog.exec();
}
