// The rows of the Adapters table: each listed adapter with what is known of
// it (its kept page's product, software and MAC address, or a scan's until
// a page is kept; when its entry was last backed up and last changed; the
// last result of this session). The list's lines come at once; what the
// entries tell comes later (SetDetails), read off the window's thread.
// Name, Address and Page are edited in place through `Edit`, which says
// why it refuses; the rows then follow the list as it is read again.
#pragma once

#include "fleet/AdapterList.h"
#include "fleet/Inventory.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum TAdapterColumn {
    NameColumn,
    AddressColumn,
    PageColumn,
    ProductColumn,
    SoftwareColumn,
    MacColumn,
    BackupColumn,
    ResultColumn,
    ChangedColumn,
    AdapterColumnCount
};

// What an adapter's entry tells: its kept page's inventory and times.
struct TAdapterDetails {
    TAdapterInventory Inventory;
    std::optional<std::chrono::sys_seconds> BackedUp;
    std::optional<std::chrono::sys_seconds> Changed;
};

// Reads what the entry of `adapter` in `folder` tells, without asking the
// adapter.
TAdapterDetails ReadAdapterDetails(const std::string& folder, const TAdapterLine& adapter);

class TAdaptersTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Asked to change an adapter's Name, Address or Page cell to `text`;
    // throws with a message for the user where it refuses.
    using TEdit = std::function<void(const TAdapterLine& adapter, TAdapterColumn column, const std::string& text)>;

    explicit TAdaptersTableModel(TEdit edit, QObject* parent = nullptr);

    // The sort key of a cell: a time as seconds, a dotted address by its
    // numbers, other cells as shown.
    static constexpr int SortRole = Qt::UserRole;

    // The list's adapters with the last result of each ("" for none) and
    // what a scan found of each (empty where nothing). What the entries
    // told of a name before is kept until told anew.
    void SetAdapters(std::vector<TAdapterLine> adapters, const std::vector<std::string>& results,
                     const std::vector<TAdapterInventory>& scanned);
    // What the entry of row `row` tells, where the row still shows `name`.
    void SetDetails(std::size_t row, const std::string& name, const TAdapterDetails& details);

    const std::vector<TAdapterLine>& Adapters() const { return Lines; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    struct TRow {
        std::array<QString, AdapterColumnCount> Cells;
        QString AddressKey;  // sorts 10.0.0.9 before 10.0.0.10
        std::optional<TAdapterDetails> Details;
        TAdapterInventory Scanned;
    };
    void ShowDetails(TRow& row) const;

    TEdit Edit;
    std::vector<TAdapterLine> Lines;
    std::vector<TRow> Rows;
};
