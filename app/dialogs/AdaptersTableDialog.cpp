/*
 * Shows the adapter list as a sortable, filterable table whose buttons pass the chosen adapters to
 * callbacks in TAdaptersTableHost. The rows live in a TAdaptersTableModel behind a
 * QSortFilterProxyModel, so view rows are mapped to source rows before use. Edits typed into cells
 * come back through Edit and go to the host. Refill reloads from the host, keeps the selection by
 * adapter name and restarts a worker thread that reads each adapter's details and posts them to
 * the GUI thread in batches. Each restart raises Generation, so batches from an earlier reading
 * are dropped; StopReading joins the worker before the rows are replaced and when the dialog goes.
 */
#include "dialogs/AdaptersTableDialog.h"

#include "device/DeviceAddress.h"
#include "platform/Platform.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <map>
#include <set>
#include <unordered_set>

namespace {

// What is read of the entries is shown this many adapters at a time.
constexpr std::size_t DetailsBatch = 50;

// Holds the Add dialog's three fields between tries, so a refused adapter is shown again as typed.
struct TNewAdapter {
    QString Name, Address, Page;
};

// The small dialog of Add: name, address and page, empty at first (or as
// typed before, when the list refused them). False for Cancel.
bool AskNewAdapter(QWidget* parent, TNewAdapter& fields)
{
    // The edits and layouts end up owned by the dialog through its layout, so they are deleted
    // with it when the function returns.
    QDialog dialog(parent);
    dialog.setObjectName("AddAdapterDialog");
    dialog.setWindowTitle("Add Adapter");
    auto* name = new QLineEdit(fields.Name);
    name->setObjectName("AddAdapterName");
    name->setToolTip("The entry the adapter is backed up into");
    auto* address = new QLineEdit(fields.Address);
    address->setObjectName("AddAdapterAddress");
    address->setPlaceholderText("192.168.0.2 or 192.168.0.2:8080");
    auto* page = new QLineEdit(fields.Page);
    page->setObjectName("AddAdapterPage");
    page->setPlaceholderText(QString::fromLatin1(DefaultPagePath.data(), DefaultPagePath.size()));
    auto* form = new QFormLayout;
    form->addRow("&Name", name);
    form->addRow("A&ddress", address);
    form->addRow("&Page", page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Fields are copied back only on OK; on Cancel they keep what was typed before.
    fields = {name->text(), address->text(), page->text()};
    return true;
}

} // namespace

TAdaptersTableDialog::TAdaptersTableDialog(TAdaptersTableHost host, QWidget* parent)
    : QDialog(parent), Host(std::move(host))
{
    setObjectName("AdaptersDialog");
    setWindowTitle("Adapters");
    resize(900, 420);

    // Cell edits are passed from the model to Edit, which hands them on to the host.
    Rows = new TAdaptersTableModel(
        [this](const TAdapterLine& adapter, TAdapterColumn column, const std::string& text) { Edit(adapter, column, text); },
        this);
    Proxy = new QSortFilterProxyModel(this);
    Proxy->setSourceModel(Rows);
    Proxy->setSortRole(TAdaptersTableModel::SortRole);
    Proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Key column -1 makes the filter match its text in any column.
    Proxy->setFilterKeyColumn(-1);
    Proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    Table = new QTableView;
    Table->setObjectName("AdaptersTable");
    Table->setModel(Proxy);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    // List order until a header is clicked.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->setSortingEnabled(true);
    Table->setAccessibleName("Adapters of the list");

    Filter = new QLineEdit;
    Filter->setObjectName("AdaptersFilter");
    Filter->setPlaceholderText("Show only adapters with this text in any column…");
    Filter->setClearButtonEnabled(true);

    const auto button = [](const char* text) {
        auto* push = new QPushButton(text);
        // With autoDefault off, Enter in the dialog doesn't press whichever button last had focus.
        push->setAutoDefault(false);
        return push;
    };
    AddButton = button("&Add…");
    RemoveButton = button("&Remove");
    MakeCurrentButton = button("&Make Current");
    BackUpButton = button("&Back Up Selected");
    ApplyButton = button("Apply &Profile to Selected…");
    WriteBackButton = button("&Write Its Entry Back…");
    VersionsButton = button("&Versions…");
    RestartButton = button("Res&tart");
    auto* close = button("Close");
    auto* edits = new QHBoxLayout;
    for (auto* push : {AddButton, RemoveButton, MakeCurrentButton, VersionsButton, WriteBackButton})
        edits->addWidget(push);
    edits->addStretch(1);
    auto* runs = new QHBoxLayout;
    for (auto* push : {BackUpButton, ApplyButton, RestartButton})
        runs->addWidget(push);
    runs->addStretch(1);
    runs->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Filter);
    layout->addWidget(Table, 1);
    layout->addLayout(edits);
    layout->addLayout(runs);

    // The typed text is matched literally, not as a pattern.
    connect(Filter, &QLineEdit::textChanged, Proxy, &QSortFilterProxyModel::setFilterFixedString);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddAdapter(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { Run(Host.Remove, false); });
    connect(BackUpButton, &QPushButton::clicked, this, [this] { Run(Host.BackUp, false); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { Run(Host.ApplyProfile, false); });
    connect(RestartButton, &QPushButton::clicked, this, [this] { Run(Host.Restart, false); });
    // one wraps a single-adapter command so that Run calls it only when exactly one adapter is
    // chosen; chosen.front() is then that adapter.
    const auto one = [this](const std::function<void(const TAdapterLine&)>& command) {
        return [this, command] { Run([command](const std::vector<TAdapterLine>& chosen) { command(chosen.front()); }, true); };
    };
    connect(MakeCurrentButton, &QPushButton::clicked, this, one(Host.MakeCurrent));
    connect(WriteBackButton, &QPushButton::clicked, this, one(Host.WriteEntryBack));
    connect(VersionsButton, &QPushButton::clicked, this, one(Host.ShowVersions));

    // Columns are sized after Refill, to the text already filled in; details the worker reads
    // later don't widen them.
    Refill();
    Table->resizeColumnsToContents();
    UpdateButtons();
}

// Joining keeps the worker from outliving the object it captures; calls still queued for this
// object are dropped by Qt when it is destroyed.
TAdaptersTableDialog::~TAdaptersTableDialog()
{
    StopReading();
}

// Selected view rows become source rows through the proxy, then names. Each name is looked up in a
// fresh copy of the host's list, so an adapter renamed or removed since the table was filled is
// left out, not acted on through a stale line.
std::vector<TAdapterLine> TAdaptersTableDialog::Chosen() const
{
    // The set holds the view rows in ascending order, so chosen adapters follow the table's
    // present order.
    std::set<int> shown;
    for (const QModelIndex& index : Table->selectionModel()->selectedRows())
        shown.insert(index.row());
    // The adapters the rows name, as the list has them now; a name the list
    // no longer holds is left out.
    std::map<std::string, TAdapterLine> listed;
    for (auto& adapter : Host.Adapters())
        listed.emplace(adapter.Name, std::move(adapter));
    std::vector<TAdapterLine> chosen;
    for (int row : shown) {
        const QModelIndex source = Proxy->mapToSource(Proxy->index(row, NameColumn));
        const std::string& name = Rows->Adapters()[static_cast<std::size_t>(source.row())].Name;
        if (const auto found = listed.find(name); found != listed.end())
            chosen.push_back(found->second);
    }
    return chosen;
}

void TAdaptersTableDialog::Refill()
{
    // Selected names are gathered before SetAdapters replaces the rows; the names are used to
    // select the same adapters again afterwards.
    std::unordered_set<std::string> chosen;
    for (const QModelIndex& index : Table->selectionModel()->selectedRows())
        chosen.insert(Rows->Adapters()[static_cast<std::size_t>(Proxy->mapToSource(index).row())].Name);
    // The worker posts row indexes into the old rows, so it is stopped before those indexes could
    // point into new ones.
    StopReading();
    std::vector<TAdapterLine> adapters = Host.Adapters();
    std::vector<std::string> results;
    std::vector<TAdapterInventory> scanned;
    results.reserve(adapters.size());
    scanned.reserve(adapters.size());
    for (const auto& adapter : adapters) {
        // LastResult and Scanned are optional; without one, each row gets an empty result or a
        // default inventory.
        results.push_back(Host.LastResult ? Host.LastResult(adapter.Name) : std::string());
        scanned.push_back(Host.Scanned ? Host.Scanned(adapter.Name) : TAdapterInventory());
    }
    Rows->SetAdapters(std::move(adapters), results, scanned);
    if (!chosen.empty()) {
        QItemSelection selection;
        for (std::size_t i = 0; i < Rows->Adapters().size(); ++i)
            if (chosen.count(Rows->Adapters()[i].Name) > 0) {
                // A selected adapter that the filter now hides has no view index and stays
                // unselected.
                const QModelIndex shown = Proxy->mapFromSource(Rows->index(static_cast<int>(i), 0));
                if (shown.isValid())
                    selection.select(shown, shown);
            }
        Table->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    StartReading();
    UpdateButtons();
}

void TAdaptersTableDialog::StartReading()
{
    // This reading is tagged with the new generation; the next StartReading raises it, so this
    // run's batches still in the queue are ignored.
    const unsigned generation = ++Generation;
    StopWanted = false;
    // The thread works on copies of the folder and the rows and never touches the model; only the
    // queued lambdas, run on the GUI thread, do.
    Worker = std::thread([this, generation, folder = Host.Folder, adapters = Rows->Adapters()] {
        std::vector<std::pair<std::size_t, TAdapterDetails>> batch;
        const auto post = [&] {
            QMetaObject::invokeMethod(
                this,
                [this, generation, batch = std::move(batch)] {
                    if (generation != Generation)
                        return;
                    for (const auto& [row, details] : batch)
                        Rows->SetDetails(row, Rows->Adapters()[row].Name, details);
                },
                Qt::QueuedConnection);
            batch.clear();
        };
        // StopWanted is checked between adapters, so a stop waits at most for the one being read.
        for (std::size_t i = 0; i < adapters.size() && !StopWanted; ++i) {
            batch.emplace_back(i, ReadAdapterDetails(folder, adapters[i]));
            // Details are posted every DetailsBatch adapters: 120 adapters give posts of 50 and
            // 50, then 20 after the loop.
            if (batch.size() == DetailsBatch)
                post();
        }
        if (!batch.empty())
            post();
        // The last queued call lets the GUI thread join the finished worker; for an earlier
        // generation, the join is left to StopReading.
        QMetaObject::invokeMethod(this, [this, generation] { ReadingEnded(generation); }, Qt::QueuedConnection);
    });
}

void TAdaptersTableDialog::StopReading()
{
    // Reading stops after the adapter in progress, and join waits for it; with no worker, joinable
    // is false and nothing waits.
    StopWanted = true;
    if (Worker.joinable())
        Worker.join();
}

void TAdaptersTableDialog::ReadingEnded(unsigned generation)
{
    // The join happens only when this generation's worker is still the one held; its loop has
    // ended, so the join returns once the thread exits.
    if (generation == Generation && Worker.joinable())
        Worker.join();
}

void TAdaptersTableDialog::Edit(const TAdapterLine& adapter, TAdapterColumn column, const std::string& text)
{
    // A name edit becomes a rename; a page edit keeps the line's address and changes only the
    // page.
    if (column == NameColumn) {
        Host.Rename(adapter.Name, text);
        return;
    }
    if (column == PageColumn) {
        Host.ChangeAddress(adapter.Name, adapter.Address, text);
        return;
    }
    // An address typed with its page ("192.168.0.5/admin/voice/advanced")
    // gives the page too; one without keeps the page the line has. An
    // address that can't be read is refused by the list, saying why.
    std::string page = adapter.PagePath;
    // Only the page is decided here: a parse failure keeps the line's page, and the text goes to
    // ChangeAddress as typed.
    try {
        if (!ReadAdapterAddress(text).Page.empty())
            page.clear();
    } catch (const std::exception&) {
    }
    Host.ChangeAddress(adapter.Name, text, page);
}

void TAdaptersTableDialog::AddAdapter()
{
    TNewAdapter fields;
    // The loop runs until Host.Add accepts or the user cancels; fields carries the last values
    // typed into the next dialog, so an error box doesn't wipe them.
    while (AskNewAdapter(this, fields)) {
        try {
            Host.Add(fields.Name.toStdString(), fields.Address.toStdString(), fields.Page.toStdString());
            return;
        } catch (const std::exception& e) {
            ShowMessageBox(e.what(), TMsgKind::Error);
        }
    }
}

void TAdaptersTableDialog::Run(const std::function<void(const std::vector<TAdapterLine>&)>& command, bool one)
{
    const std::vector<TAdapterLine> chosen = Chosen();
    // Nothing runs with no adapter chosen, with several chosen for a one-adapter command, or when
    // the host left the callback unset.
    if (chosen.empty() || (one && chosen.size() != 1) || !command)
        return;
    try {
        // A thrown error becomes an error box; Refill follows whether or not the command threw.
        command(chosen);
    } catch (const std::exception& e) {
        ShowMessageBox(e.what(), TMsgKind::Error);
    }
    // Results and entries may be new.
    Refill();
}

void TAdaptersTableDialog::UpdateButtons()
{
    // View rows are counted, not Chosen(), so the buttons follow the selection even for a row
    // whose adapter has left the list.
    const auto chosen = Table->selectionModel()->selectedRows().size();
    for (auto* push : {RemoveButton, BackUpButton, ApplyButton, RestartButton})
        push->setEnabled(chosen > 0);
    for (auto* push : {MakeCurrentButton, WriteBackButton, VersionsButton})
        push->setEnabled(chosen == 1);
}
