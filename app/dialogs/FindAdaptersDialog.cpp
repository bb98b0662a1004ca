/*
 * Scans address ranges for adapters on a worker thread, then lets the user add the ones found to
 * the list or make one current, all through the host's functions. StartScan parses the range
 * field, creates the scan and starts the thread. The scan's progress and its final result both
 * reach the dialog's thread as queued calls, ending in ScanEnded, which joins the thread and
 * clears Scan. Whether Scan is set is what Scanning() tests, and it gates the buttons and reject.
 * FillTable rebuilds the table from Found and the parallel Names vector, which keeps proposed and
 * typed names across rebuilds.
 */
#include "dialogs/FindAdaptersDialog.h"

#include "platform/Platform.h"
#include "scan/FoundNames.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// Columns counts the entries before it, seven, and serves both as the table's column count and as
// the size of each row's cell array.
enum TColumn { NameColumn, AddressColumn, ProductColumn, SoftwareColumn, MacColumn, ListedColumn, PageColumn, Columns };

QTableWidgetItem* Cell(const std::string& text)
{
    auto* item = new QTableWidgetItem(ShownText(text));
    // Only the name cell is left editable, so the table's edit triggers reach no other column.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

std::vector<std::string> Words(const QString& text)
{
    std::vector<std::string> words;
    // Splits on runs of whitespace, commas and semicolons and drops empty pieces, so "a, b;;c"
    // gives three words.
    for (const QString& word : text.split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts))
        words.push_back(word.toStdString());
    return words;
}

} // namespace

TFindAdaptersDialog::TFindAdaptersDialog(TFindAdaptersHost host, std::string pagePath, QWidget* parent)
    : QDialog(parent), Host(std::move(host)), PagePath(std::move(pagePath))
{
    setWindowTitle("Find Adapters on the Network");
    resize(720, 420);

    RangeEdit = new QLineEdit(OwnNetworks());
    RangeEdit->setToolTip("Addresses (192.168.0.2), blocks (192.168.0.0/24) or ranges "
                          "(192.168.0.10-192.168.0.40), separated by spaces");
    PortBox = new QSpinBox;
    PortBox->setRange(1, 65535);
    PortBox->setValue(80);
    ScanButton = new QPushButton("&Scan");
    ScanButton->setDefault(true);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(RangeEdit, 1);
    rangeRow->addWidget(new QLabel("Port"));
    rangeRow->addWidget(PortBox);
    rangeRow->addWidget(ScanButton);
    auto* form = new QFormLayout;
    form->addRow("&Range", rangeRow);
    qobject_cast<QLabel*>(form->labelForField(rangeRow))->setBuddy(RangeEdit);

    Progress = new QProgressBar;
    Progress->setRange(0, 1);
    Progress->setValue(0);
    ProgressLabel = new QLabel;

    Table = new QTableWidget(0, Columns);
    Table->setHorizontalHeaderLabels({"Name", "Address", "Product", "Software", "MAC", "In list", "Voice page"});
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->hide();
    Table->setAccessibleName("Adapters found");

    AddButton = new QPushButton("&Add to List");
    UseButton = new QPushButton("&Use");
    CloseButton = new QPushButton("Close");
    for (auto* button : {AddButton, UseButton, CloseButton})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton);
    buttons->addWidget(UseButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Progress);
    layout->addWidget(ProgressLabel);
    layout->addWidget(Table, 1);
    layout->addLayout(buttons);

    connect(ScanButton, &QPushButton::clicked, this, [this] { Scanning() ? CancelScan() : StartScan(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Table, &QTableWidget::itemSelectionChanged, this, &TFindAdaptersDialog::UpdateButtons);
    connect(Table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling is set while FillTable writes cells, so only a user's edit of a name cell lands
        // in Names, where it survives the next rebuild.
        if (!Filling && item->column() == NameColumn && static_cast<std::size_t>(item->row()) < Names.size())
            Names[static_cast<std::size_t>(item->row())] = item->text().toStdString();
    });
    connect(AddButton, &QPushButton::clicked, this, [this] {
        std::vector<TAdapterLine> adding;
        // A std::set puts the selected rows in order and holds each one once.
        std::set<int> rows;
        for (const auto& index : Table->selectionModel()->selectedRows())
            rows.insert(index.row());
        for (int row : rows) {
            if (row < 0 || static_cast<std::size_t>(row) >= Found.size())
                continue;
            const auto& found = Found[static_cast<std::size_t>(row)];
            const std::string address = RowAddress(row);
            const QTableWidgetItem* name = Table->item(row, NameColumn);
            // A row is added only if the scan took it for an adapter, it has a name cell and it is
            // not already in the list; login rows and listed ones are skipped.
            if (name != nullptr && found.State == TFoundState::Adapter && ListedName(row).empty()) {
                auto& adapter = adding.emplace_back();
                adapter.Name = name->text().toStdString();
                adapter.Address = address;
                adapter.PagePath = found.VoicePage;
                if (Host.KeepFound)
                    Host.KeepFound(adapter.Name, {found.Product, found.Software, found.Mac, {}});
            }
        }
        if (adding.empty())
            return;
        try {
            Host.AddToList(adding);
        } catch (const std::exception& e) {
            QMessageBox::warning(this, windowTitle(), ShownText(e.what()));
        }
        FillTable();
    });
    connect(UseButton, &QPushButton::clicked, this, [this] {
        const auto rows = Table->selectionModel()->selectedRows();
        // Use needs exactly one selected row, the same rule UpdateButtons applies; accept then
        // closes the dialog.
        if (rows.size() != 1)
            return;
        const int row = rows.front().row();
        Host.Use(RowAddress(row), Found[static_cast<std::size_t>(row)].VoicePage);
        accept();
    });
    UpdateButtons();
}

TFindAdaptersDialog::~TFindAdaptersDialog()
{
    // Cancelling first lets the scan return early, so the join does not wait for every address;
    // the worker must be joined before the members it uses are destroyed.
    CancelScan();
    if (Worker.joinable())
        Worker.join();
}

QString TFindAdaptersDialog::OwnNetworks()
{
    QStringList networks;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
            continue;
        // Masking the low byte gives the block, so a.b.c.37 becomes a.b.c.0/24. Several addresses
        // on one network yield it once, and a machine without such an address yields an empty
        // string.
        const QString network = QHostAddress(address.toIPv4Address() & 0xFFFFFF00u).toString() + "/24";
        if (!networks.contains(network))
            networks << network;
    }
    return networks.join(' ');
}

void TFindAdaptersDialog::StartScan()
{
    if (Scanning())
        return;
    std::vector<TAddressBlock> blocks;
    try {
        blocks = ParseScanRanges(Words(RangeEdit->text()));
        // An empty range throws the same error type as a bad one, so both end in one warning and
        // no scan.
        if (blocks.empty())
            throw ScanRangeError("Give the addresses to scan");
    } catch (const ScanRangeError& e) {
        QMessageBox::warning(this, windowTitle(), ShownText(e.what()));
        return;
    }
    TScanSettings settings;
    // The port is kept in ScanPort, so row addresses use the port that was scanned even if the
    // spin box changes later.
    settings.Port = ScanPort = static_cast<std::uint16_t>(PortBox->value());
    settings.PagePath = PagePath;
    // Scan is set before FillTable below, so the UpdateButtons call inside it already sees a scan
    // and disables Add and Use.
    Scan = std::make_unique<TAdapterScan>(settings);
    // Told on the scan's thread; shown on the dialog's.
    Scan->Progress = [this](const TScanProgress& progress) {
        QMetaObject::invokeMethod(this, [this, progress] { ShowProgress(progress); }, Qt::QueuedConnection);
    };
    Found.clear();
    Names.clear();
    FillTable();
    ScanButton->setText("Cancel");
    RangeEdit->setEnabled(false);
    PortBox->setEnabled(false);
    Progress->setRange(0, static_cast<int>(AddressCount(blocks)));
    Progress->setValue(0);
    ShowProgress({0, AddressCount(blocks), 0});
    // The thread gets its own copy of blocks. Worker is not joinable here, because ScanEnded joins
    // it before clearing Scan, and a running scan has already returned above.
    Worker = std::thread([this, blocks] {
        auto found = Scan->Run(blocks);
        QMetaObject::invokeMethod(this, [this, found = std::move(found)]() mutable { ScanEnded(std::move(found)); },
                                  Qt::QueuedConnection);
    });
}

void TFindAdaptersDialog::CancelScan()
{
    // This only asks the scan to stop; Scan stays set until its result arrives through ScanEnded.
    if (Scan)
        Scan->Cancel();
}

void TFindAdaptersDialog::reject()
{
    // Escape or Close while scanning stops the scan first.
    if (Scanning()) {
        // The dialog stays open; once the scan has ended, a further Escape or Close closes it.
        CancelScan();
        return;
    }
    QDialog::reject();
}

void TFindAdaptersDialog::ShowProgress(const TScanProgress& progress)
{
    // A progress call queued before the scan ended can arrive after ScanEnded has cleared Scan,
    // and it is dropped here.
    if (!Scanning())
        return;
    Progress->setValue(static_cast<int>(progress.Asked));
    // For example, Asked 30, Total 254 and Found 1 read "30 of 254 addresses asked, 1 adapter
    // found".
    ProgressLabel->setText(QString("%1 of %2 addresses asked, %3 found")
                               .arg(progress.Asked)
                               .arg(progress.Total)
                               .arg(progress.Found == 1 ? QString("1 adapter") : QString("%1 adapters").arg(progress.Found)));
}

void TFindAdaptersDialog::ScanEnded(std::vector<TFoundAdapter> found)
{
    // The worker posted this call as its last step, so the join waits only for that thread to
    // return.
    Worker.join();
    const bool cancelled = Scan->WasCancelled();
    Scan.reset();
    Found = std::move(found);
    // Names start empty, so FillTable proposes a fresh name for each unlisted adapter.
    Names.assign(Found.size(), {});
    ScanButton->setText("&Scan");
    RangeEdit->setEnabled(true);
    PortBox->setEnabled(true);
    const QString count = Found.size() == 1 ? QString("1 adapter") : QString("%1 adapters").arg(Found.size());
    ProgressLabel->setText(cancelled ? "Cancelled: " + count + " found until then" : count + " found");
    FillTable();
}

std::string TFindAdaptersDialog::RowAddress(int row) const
{
    // ScanAddress builds each row's address from the found address and the port of the scan that
    // found it.
    return ScanAddress(Found[static_cast<std::size_t>(row)].Address, ScanPort);
}

std::string TFindAdaptersDialog::ListedName(int row) const
{
    return Host.ListedName(RowAddress(row), Found[static_cast<std::size_t>(row)].Mac);
}

void TFindAdaptersDialog::FillTable()
{
    Filling = true;
    Table->setRowCount(0);
    // Names proposed or typed in this table count as taken too.
    std::set<std::string> proposed(Names.begin(), Names.end());
    const auto taken = [&](const std::string& name) { return proposed.count(name) > 0 || Host.NameTaken(name); };
    for (std::size_t i = 0; i < Found.size(); ++i) {
        const auto& found = Found[i];
        const int row = static_cast<int>(i);
        const std::string address = RowAddress(row);
        const std::string listedName = ListedName(row);
        const bool listed = !listedName.empty();
        const bool login = found.State == TFoundState::Login;
        // A listed adapter shows its list name; another keeps the name typed
        // or proposed before. A name that can't be proposed leaves the cell
        // for the user to fill.
        std::string& name = Names[i];
        if (listed) {
            name = listedName;
        } else if (!login && name.empty()) {
            try {
                // FoundAdapterName is given taken to avoid names already in use; if it throws, the
                // cell is left empty for the user to fill.
                name = FoundAdapterName(found, taken);
                proposed.insert(name);
            } catch (const std::exception&) {
                name.clear();
            }
        }
        // The row is made once every cell of it is.
        auto* nameItem = new QTableWidgetItem(ShownText(name));
        // A listed row's name comes from the list, and a login row has no adapter to add, so
        // neither name can be edited.
        if (login || listed)
            nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        QTableWidgetItem* cells[Columns] = {nameItem,
                                            Cell(address),
                                            Cell(login ? "asks for a login" : found.Product),
                                            Cell(found.Software),
                                            Cell(found.Mac),
                                            Cell(listed ? "yes" : "no"),
                                            Cell(found.VoicePage)};
        Table->insertRow(row);
        for (int column = 0; column < Columns; ++column)
            Table->setItem(row, column, cells[column]);
    }
    Table->resizeColumnsToContents();
    Filling = false;
    UpdateButtons();
}

void TFindAdaptersDialog::UpdateButtons()
{
    const auto rows = Table->selectionModel()->selectedRows();
    // Add accepts any number of selected rows and Use exactly one; both stay off while a scan
    // runs.
    AddButton->setEnabled(!rows.isEmpty() && !Scanning());
    UseButton->setEnabled(rows.size() == 1 && !Scanning());
}
