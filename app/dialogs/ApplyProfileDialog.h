// Adapters > "Apply Profile to Adapters…": a profile's few settings written
// by name to the adapters chosen from the folder's list. Preview reads each
// adapter (keeping it as its entry, so its state before is kept) and shows
// what would change on each; Apply asks once and writes the adapters that
// change, each read back and checked, and shows what became of each. Both
// runs go on off the window's thread with progress; Cancel starts no more
// adapters. What the list holds and how a login is asked are the window's:
// it gives them in the host below.
#pragma once

#include "device/DeviceCredentials.h"
#include "fleet/ProfileApply.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// What the dialog asks of the window.
struct TApplyProfileHost {
    std::string Folder = ".";          // where the entries are kept
    std::vector<TAdapterLine> Adapters;  // the folder's list
    std::string DefaultPage;           // the page of an adapter whose line names none
    TCredentialsProvider Login;        // asked from the workers; none: no login
    unsigned Jobs = 4;                 // adapters at once
    std::chrono::seconds ReadBackLimit{30};  // how long a written adapter may take to show its page again
    std::function<void()> EntriesChanged;    // after each run: the entries were kept anew
    std::function<void()> RunStarting;       // before each run (the logins start anew)
    std::function<void(const TApplyAdapter&)> AdapterEnded;  // each adapter as its part of a run ends
};

class TApplyProfileDialog : public QDialog {
    Q_OBJECT
public:
    explicit TApplyProfileDialog(TApplyProfileHost host, QWidget* parent = nullptr);
    ~TApplyProfileDialog() override;

    QLineEdit* ProfileEdit;      // the profile file's path
    QPushButton* ChooseButton;   // "C&hoose…"
    QListWidget* AdapterList;    // the list's adapters, each checked at first
    QPushButton* PreviewButton;  // "&Preview"
    QPushButton* ApplyButton;    // "&Apply…": once a preview shows changes
    QPushButton* CancelButton;   // "Cancel": while a run goes on
    QPushButton* CloseButton;
    QProgressBar* Progress;
    QLabel* ProgressLabel;       // how far the run is; then its summary
    QPlainTextEdit* Report;      // the preview's lines, then each adapter's result

    bool Running() const { return Worker.joinable(); }
    // The adapters of the last preview or run, in list order.
    const std::vector<TApplyAdapter>& Work() const { return Adapters; }

public slots:
    void StartPreview();
    void StartApply();
    void CancelRun();

protected:
    void reject() override;

private:
    enum class TStage { Reading, Writing };
    void StartRun(TStage stage, std::vector<std::size_t> chosen);
    void AdapterStarted(std::size_t index);
    void AdapterDone(std::size_t index, TApplyAdapter adapter);
    void RunEnded();
    void ShowProgress();
    void UpdateButtons();
    void Invalidate();

    TApplyProfileHost Host;
    std::vector<TProfileSetting> Settings;
    std::vector<TApplyAdapter> Adapters;
    TStage Stage = TStage::Reading;
    bool Previewed = false;
    std::size_t Chosen = 0, Finished = 0;
    std::set<std::size_t> UnderWay;
    std::atomic<bool> StopWanted{false};
    std::thread Worker;
};
