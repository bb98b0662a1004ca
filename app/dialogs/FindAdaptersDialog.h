// Adapters > "Find on Network…": scans ranges of addresses for adapters off
// the window's thread, shows what it found, adds chosen ones to the
// folder's adapter list under names the user may edit, and makes one the
// current adapter. What the list holds and what "current" means are the
// window's: it gives them as the functions below.
#pragma once

#include "fleet/AdapterList.h"
#include "fleet/Inventory.h"
#include "scan/AdapterScan.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// What the dialog asks of the window.
struct TFindAdaptersHost {
    // The name the folder's list gives the adapter of this MAC address
    // (where known), else the one at this address; empty when it lists
    // neither.
    std::function<std::string(const std::string& address, const std::string& mac)> ListedName;
    // Whether an adapter of this name is listed or has an entry.
    std::function<bool(const std::string& name)> NameTaken;
    // Appends these adapters (name, address, and page path: a router's
    // voice page, else empty for the window's page) to the list, each on
    // its own; throws with a message a user can be shown, naming those it
    // could not add.
    std::function<void(const std::vector<TAdapterLine>& adapters)> AddToList;
    // What the scan found of an adapter about to be added under this name
    // (none: not kept).
    std::function<void(const std::string& name, const TAdapterInventory& found)> KeepFound;
    // Makes the adapter at this address (at this page path; empty for the
    // window's page) the current one.
    std::function<void(const std::string& address, const std::string& pagePath)> Use;
};

class TFindAdaptersDialog : public QDialog {
    Q_OBJECT
public:
    TFindAdaptersDialog(TFindAdaptersHost host, std::string pagePath, QWidget* parent = nullptr);
    ~TFindAdaptersDialog() override;

    // The /24 of each of the machine's own IPv4 addresses but loopback,
    // as the range field starts.
    static QString OwnNetworks();

    QLineEdit* RangeEdit;
    QSpinBox* PortBox;
    QPushButton* ScanButton;    // "&Scan"; "Cancel" while a scan runs
    QProgressBar* Progress;     // addresses asked of all
    QLabel* ProgressLabel;      // "N of M addresses asked, K adapters found"
    // Name (editable; an adapter listed already shows its list name),
    // address, product, software, MAC, "In list", and a router's voice
    // page, where its telephone settings are. A name typed stays until the
    // next scan.
    QTableWidget* Table;
    QPushButton* AddButton;     // "&Add to List": the selected rows not yet listed
    QPushButton* UseButton;     // "&Use": the selected row becomes the current adapter
    QPushButton* CloseButton;

    bool Scanning() const { return Scan != nullptr; }

public slots:
    void StartScan();
    void CancelScan();

protected:
    void reject() override;

private:
    void ShowProgress(const TScanProgress& progress);
    void ScanEnded(std::vector<TFoundAdapter> found);
    void FillTable();
    void UpdateButtons();
    std::string RowAddress(int row) const;
    std::string ListedName(int row) const;

    TFindAdaptersHost Host;
    std::string PagePath;
    std::uint16_t ScanPort = 80;
    std::unique_ptr<TAdapterScan> Scan;
    std::thread Worker;
    std::vector<TFoundAdapter> Found;
    std::vector<std::string> Names;  // each row's name as typed or proposed; empty until proposed
    bool Filling = false;            // the table is being filled: no cell is typed
};
