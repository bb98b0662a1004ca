/*
 * Backs the Adapters table. SetAdapters rebuilds every row from the list's lines, results and
 * scans, and carries over details already read for a name. SetDetails later fills one row once its
 * entry has been read. Each row keeps its shown texts in Cells, and ShowDetails derives the detail
 * cells from the entry's inventory or else the scan. data serves those texts for display, editing
 * and sorting, except that SortRole gives times as seconds and addresses as padded keys. setData
 * passes Name, Address and Page edits to the Edit callback, which refuses by throwing.
 */
#include "dialogs/AdaptersTableModel.h"

#include "config/Sipura.h"
#include "platform/Platform.h"
#include "store/StateText.h"

#include <cstdio>
#include <unordered_map>

// The entry is read once, and Changed is looked up only when a backup time was read. An adapter
// never backed up therefore shows neither time.
TAdapterDetails ReadAdapterDetails(const std::string& folder, const TAdapterLine& adapter)
{
    const TKeptAdapter kept = ReadKeptAdapter(folder, adapter);
    TAdapterDetails details{kept.Inventory, kept.BackedUp, std::nullopt};
    if (kept.BackedUp)
        details.Changed = LastChanged(folder, adapter.Name + std::string(EntryExtension));
    return details;
}

TAdaptersTableModel::TAdaptersTableModel(TEdit edit, QObject* parent) : QAbstractTableModel(parent), Edit(std::move(edit))
{
}

namespace {

QString TimeText(const std::optional<std::chrono::sys_seconds>& time)
{
    return time ? ShownText(LocalStateTime(*time)) : QString();
}

// "010.000.000.009:00080" for "10.0.0.9"; a host name as it is.
QString AddressKey(const std::string& address)
{
    unsigned parts[4] = {}, port = 80;
    char end = 0;
    const int read = std::sscanf(address.c_str(), "%u.%u.%u.%u:%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &port, &end);
    if (read != 4 && read != 5)
        return ShownText(address);
    return QString::asprintf("%03u.%03u.%03u.%03u:%05u", parts[0], parts[1], parts[2], parts[3], port);
}

} // namespace

void TAdaptersTableModel::ShowDetails(TRow& row) const
{
    // A kept page tells what the adapter is; until one is kept, the scan
    // that found it.
    const TAdapterInventory* inventory = &row.Scanned;
    // A kept inventory with an empty product counts as none, so the scan's values show until a
    // page with a product is read.
    if (row.Details && !row.Details->Inventory.Product.empty())
        inventory = &row.Details->Inventory;
    row.Cells[ProductColumn] = ShownText(inventory->Product);
    row.Cells[SoftwareColumn] = ShownText(inventory->Software);
    row.Cells[MacColumn] = ShownText(inventory->Mac);
    // Rows whose entry is not read yet show empty time cells.
    row.Cells[BackupColumn] = TimeText(row.Details ? row.Details->BackedUp : std::nullopt);
    row.Cells[ChangedColumn] = TimeText(row.Details ? row.Details->Changed : std::nullopt);
}

void TAdaptersTableModel::SetAdapters(std::vector<TAdapterLine> adapters, const std::vector<std::string>& results,
                                      const std::vector<TAdapterInventory>& scanned)
{
    // Details are saved by name before the reset, so an adapter keeps them across a refill even if
    // its row moved. With duplicate names, emplace keeps the first.
    std::unordered_map<std::string, TAdapterDetails> told;
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Rows[i].Details)
            told.emplace(Lines[i].Name, *Rows[i].Details);
    beginResetModel();
    Lines = std::move(adapters);
    // Rows are rebuilt from empty, so Scanned stays empty wherever the scanned vector is shorter
    // than the list.
    Rows.assign(Lines.size(), {});
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        TRow& row = Rows[i];
        row.Cells[NameColumn] = ShownText(Lines[i].Name);
        row.Cells[AddressColumn] = ShownText(Lines[i].Address);
        row.AddressKey = AddressKey(Lines[i].Address);
        row.Cells[PageColumn] = ShownText(Lines[i].PagePath);
        // Results and scans are matched to lines by index, and a missing one shows as empty.
        row.Cells[ResultColumn] = ShownText(i < results.size() ? results[i] : std::string());
        if (i < scanned.size())
            row.Scanned = scanned[i];
        if (const auto found = told.find(Lines[i].Name); found != told.end())
            row.Details = found->second;
        ShowDetails(row);
    }
    endResetModel();
}

void TAdaptersTableModel::SetDetails(std::size_t row, const std::string& name, const TAdapterDetails& details)
{
    // Details read off the window's thread can arrive after a refill moved or renamed the row. The
    // name check drops them then, instead of showing them on another adapter.
    if (row >= Lines.size() || Lines[row].Name != name)
        return;
    Rows[row].Details = details;
    ShowDetails(Rows[row]);
    // Product through Changed are adjacent in the column enum, so this range also covers the
    // Result cell between them.
    emit dataChanged(index(static_cast<int>(row), ProductColumn), index(static_cast<int>(row), ChangedColumn));
}

int TAdaptersTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TAdaptersTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : AdapterColumnCount;
}

QVariant TAdaptersTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size()))
        return {};
    const TRow& row = Rows[static_cast<std::size_t>(index.row())];
    // Times sort as seconds since the epoch, and a missing time sorts as -1, so unknown times come
    // before any real one in ascending order.
    if (role == SortRole && row.Details && (index.column() == BackupColumn || index.column() == ChangedColumn)) {
        const auto& time = index.column() == BackupColumn ? row.Details->BackedUp : row.Details->Changed;
        return static_cast<qlonglong>(time ? time->time_since_epoch().count() : -1);
    }
    // Rows still waiting for their details also sort as -1 in both time columns.
    if (role == SortRole && (index.column() == BackupColumn || index.column() == ChangedColumn))
        return static_cast<qlonglong>(-1);
    if (role == SortRole && index.column() == AddressColumn)
        return row.AddressKey;
    // Every other column sorts by its shown text.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == SortRole)
        return row.Cells[static_cast<std::size_t>(index.column())];
    return {};
}

QVariant TAdaptersTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const Titles[AdapterColumnCount] = {"Name",     "Address", "Page",        "Product", "Software",
                                                          "MAC",      "Last backup", "Last result", "Changed"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= AdapterColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString(Titles[section]);
}

Qt::ItemFlags TAdaptersTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the three cells taken from the list's line are editable; the others come from entries
    // and scans.
    if (index.column() == NameColumn || index.column() == AddressColumn || index.column() == PageColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TAdaptersTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= static_cast<int>(Rows.size()))
        return false;
    const auto column = static_cast<TAdapterColumn>(index.column());
    TRow& row = Rows[static_cast<std::size_t>(index.row())];
    const QString text = value.toString();
    // Nothing typed over the cell changes nothing, also where the cell
    // could not show the bytes of the list as they are.
    if (text == row.Cells[static_cast<std::size_t>(column)])
        return false;
    try {
        // Edit gets the line as it was before this edit. If it throws, its message is shown and
        // the cell keeps its old text.
        Edit(Lines[static_cast<std::size_t>(index.row())], column, text.toStdString());
    } catch (const std::exception& e) {
        ShowMessageBox(e.what(), TMsgKind::Error);
        return false;
    }
    // The list is read again soon; until then the cell shows what was typed.
    row.Cells[static_cast<std::size_t>(column)] = text;
    if (column == NameColumn)
        Lines[static_cast<std::size_t>(index.row())].Name = text.toStdString();
    emit dataChanged(index, index);
    return true;
}
