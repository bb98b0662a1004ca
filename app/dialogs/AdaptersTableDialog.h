// Adapters > "All Adapters… (N)": the folder's adapter list as a table, the
// fleet's home. Each adapter with its address, page, product, software,
// MAC address, last backup, last result and when its configuration last
// changed; sorted by a column's header, filtered as the user types by text
// in any column; several rows chosen at once. Name, Address and Page are
// edited in place; Add asks for the three. The buttons act on the chosen
// rows. What the list holds and what the commands do are the window's: it
// gives them in the host below, and calls Refill when the list changed.
#pragma once

#include "dialogs/AdaptersTableModel.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// What the dialog asks of the window. An edit or command that is refused
// or fails throws with a message for the user.
struct TAdaptersTableHost {
    std::string Folder = ".";  // where the entries are kept
    // The list's adapters as they are now.
    std::function<std::vector<TAdapterLine>()> Adapters;
    // The last result of this session ("" for none), and what a scan
    // found (empty for nothing), of the adapter of this name.
    std::function<std::string(const std::string& name)> LastResult;
    std::function<TAdapterInventory(const std::string& name)> Scanned;
    // The adapter of entry `name` renamed (its entry, versions and line).
    std::function<void(const std::string& name, const std::string& newName)> Rename;
    // Its line given this address and page.
    std::function<void(const std::string& name, const std::string& address, const std::string& page)> ChangeAddress;
    // A line added.
    std::function<void(const std::string& name, const std::string& address, const std::string& page)> Add;
    // The commands on the chosen rows.
    std::function<void(const std::vector<TAdapterLine>&)> Remove, BackUp, Restart, ApplyProfile;
    std::function<void(const TAdapterLine&)> MakeCurrent, WriteEntryBack, ShowVersions;
};

class TAdaptersTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAdaptersTableDialog(TAdaptersTableHost host, QWidget* parent = nullptr);
    ~TAdaptersTableDialog() override;

    QTableView* Table;              // "AdaptersTable"
    QLineEdit* Filter;              // "AdaptersFilter": rows holding its text in any column
    QPushButton* AddButton;         // "&Add…"
    QPushButton* RemoveButton;
    QPushButton* MakeCurrentButton;
    QPushButton* BackUpButton;      // "&Back Up Selected"
    QPushButton* ApplyButton;       // "Apply &Profile to Selected…"
    QPushButton* WriteBackButton;   // "&Write Its Entry Back…"
    QPushButton* VersionsButton;    // "&Versions…"
    QPushButton* RestartButton;

    TAdaptersTableModel& Model() { return *Rows; }
    QSortFilterProxyModel& Shown() { return *Proxy; }
    // The adapters of the chosen rows, in the order shown.
    std::vector<TAdapterLine> Chosen() const;
    // Whether what the entries tell is still being read.
    bool Reading() const { return Worker.joinable(); }

public slots:
    // Shows the list as the host has it now, keeping the chosen rows, and
    // reads what the entries tell anew.
    void Refill();

private:
    void Edit(const TAdapterLine& adapter, TAdapterColumn column, const std::string& text);
    void AddAdapter();
    void Run(const std::function<void(const std::vector<TAdapterLine>&)>& command, bool one);
    void StartReading();
    void StopReading();
    void ReadingEnded(unsigned generation);
    void UpdateButtons();

    TAdaptersTableHost Host;
    TAdaptersTableModel* Rows;
    QSortFilterProxyModel* Proxy;
    std::thread Worker;
    std::atomic<bool> StopWanted{false};
    unsigned Generation = 0;
};
