// Adapters > "Upgrade Firmware…": new firmware on the adapters of one
// product chosen from the folder's list. Preview reads each adapter
// (keeping it as its entry, so its state before is kept) and shows the
// plan: the version each runs now, those already at the target, those
// skipped and why. Upgrade asks once, then upgrades the canaries alone,
// one after another, and, unless one failed, the rest a few at a time;
// each result shows as it ends. Both runs go on off the window's thread
// with progress; Cancel starts no more adapters. What the list holds and
// how a login is asked are the window's: it gives them in the host below.
#pragma once

#include "device/DeviceCredentials.h"
#include "fleet/FirmwareUpgrade.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// What the dialog asks of the window.
struct TUpgradeFirmwareHost {
    std::string Folder = ".";            // where the entries are kept
    std::vector<TAdapterLine> Adapters;  // the folder's list
    std::string DefaultPage;             // the page of an adapter whose line names none
    TCredentialsProvider Login;          // asked from the workers; none: no login
    unsigned Jobs = 4;                   // adapters at once after the canaries
    std::size_t Canaries = 1;            // adapters upgraded alone first
    std::chrono::seconds Wait{600};      // how long an adapter may take to come back with the version
    std::function<void()> EntriesChanged;  // after each run: the entries were kept anew
};

class TUpgradeFirmwareDialog : public QDialog {
    Q_OBJECT
public:
    explicit TUpgradeFirmwareDialog(TUpgradeFirmwareHost host, QWidget* parent = nullptr);
    ~TUpgradeFirmwareDialog() override;

    QLineEdit* UrlEdit;          // where the adapters fetch the image
    QLineEdit* VersionEdit;      // the version the image holds
    QComboBox* ProductBox;       // the products the kept pages show
    QListWidget* AdapterList;    // the adapters of that product, checked
    QPushButton* PreviewButton;  // "&Preview"
    QPushButton* UpgradeButton;  // "&Upgrade…": once a preview shows adapters to upgrade
    QPushButton* CancelButton;   // "Cancel": while a run goes on
    QPushButton* CloseButton;
    QProgressBar* Progress;
    QLabel* ProgressLabel;       // how far the run is; then its summary
    QPlainTextEdit* Report;      // the plan, then each adapter's result

    bool Running() const { return Worker.joinable(); }
    // The adapters of the last preview or run, in list order.
    const std::vector<TUpgradeAdapter>& Work() const { return Adapters; }

public slots:
    void StartPreview();
    void StartUpgrade();
    void CancelRun();

protected:
    void reject() override;

private:
    enum class TStage { Reading, Upgrading };
    void FillAdapters();
    void StartRun(TStage stage);
    void AdapterStarted(std::size_t index);
    void AdapterDone(std::size_t index, TUpgradeAdapter adapter);
    void RunEnded();
    void ShowProgress();
    void UpdateButtons();
    void Invalidate();

    TUpgradeFirmwareHost Host;
    std::vector<std::string> Products;       // kept product of each listed adapter; empty where unknown
    std::vector<std::size_t> Shown;          // the list's index of each row of AdapterList
    std::string Product, Version, UpgradeUrl;  // of the last preview
    std::vector<TUpgradeAdapter> Adapters;
    TStage Stage = TStage::Reading;
    bool Previewed = false;
    std::size_t Chosen = 0, Finished = 0;
    std::set<std::size_t> UnderWay;
    std::atomic<bool> StopWanted{false};
    std::thread Worker;
};
