// The main window: the entry list, the device and waste-bin pictures, the
// "New File" box, the status line and the Options menu; the device address
// and its settings file.
#pragma once

#include "commands/CommandHost.h"
#include "config/Sipura.h"
#include "device/DeviceHttp.h"
#include "fleet/AdapterList.h"
#include "fleet/FleetRun.h"
#include "fleet/Inventory.h"
#include "window/AdapterLogin.h"

#include <QMainWindow>
#include <QPoint>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QActionGroup;
class QDropEvent;
class QEvent;
class QLabel;
class QListWidget;
class QMenu;
class QMouseEvent;
class QSettings;
class QStatusBar;
class TExchangeRunner;
class TGradientPanel;

class TMainWindow : public QMainWindow, public TCommandHost {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Controls.
    QListWidget* EntryList;
    TGradientPanel* MainPanel;
    QLabel* WasteBin;      // waste bin
    QLabel* AdapterPicture;      // the device
    TGradientPanel* NewFileBox;  // "New File"
    QStatusBar* StatusBar;
    QLabel* StatusLabel = nullptr;  // the status line's text
    QMenu* OptionsMenu;
    QMenu* EntryMenuBar;  // "Entry": every entry command from the keyboard
    QAction* NewFromAdapterAction;  // Ctrl+N
    QAction* RefreshAction;         // Ctrl+R
    QAction* WriteAction;           // Ctrl+U
    QAction* DeleteAction;          // Delete
    QAction* CompareAdapterAction;
    QAction* CompareOtherAction;
    QAction* VersionsAction;
    QAction* RenameAction;          // F2
    QAction* ExportProfileAction;
    QAction* ImportProfileAction;
    QAction* ReloadAction;          // F5
    QAction* ConfigurationAction;
    QAction* HelpAction;
    QAction* DeletedEntriesAction;  // "Deleted entries…"
    QAction* ExitSeparator;
    QAction* ExitAction;
    QMenu* AdaptersMenuBar = nullptr;  // "Adapters" (Alt+A): the adapters of the folder's list (AdaptersMenu.cpp)
    QAction* AdaptersEnd = nullptr;    // the separator after the list's adapters and "All Adapters…"; commands follow it
    QAction* BackUpAllAction = nullptr;     // "Back Up All", Ctrl+B
    QAction* AdaptersDialogAction = nullptr;  // "All Adapters… (N)": the table, after the first nine adapters
    QAction* ApplyProfileAction = nullptr;    // "Apply Profile to Adapters…"
    QAction* UpgradeFirmwareAction = nullptr; // "Upgrade Firmware…"
    QMenu* HelpMenu;        // "Help", after Options
    QAction* AboutAction;   // "About Dovrani…"
    TDeviceHttp HTTP;  // the exchanges with the device, used by the entry commands
    TAdapterLogin Login;  // answers HTTP's logins: remembered, or asked of the user
    TExchangeRunner* Exchanges;  // runs HTTP's exchanges while the window stays alive

    bool Dragging = false;
    int DragIndex = 0;
    std::unique_ptr<TSipura> DeviceConfig;
    std::unique_ptr<QSettings> IniFile;
    std::string DeviceAddress;
    // The path of the adapter's page (Dovrani.ini [Device] Page).
    std::string DevicePage{DefaultPagePath};
    // Where the form of the page read last posts; empty when that read
    // failed, and the write then goes to the default target.
    std::string AdapterPostUrl;
    // How long the adapter is given to show its configuration again after a
    // write, when it is read back to check the write.
    std::chrono::milliseconds SendCheckLimit{60000};

    // Start-up and shut-down.
    void FormCreate();
    void ReadSettings();
    void ScanEntries();
    // The entry files of the working directory, in name order (letter case
    // ignored).
    static std::vector<std::string> EntryFilesInFolder();
    void FormDestroy();
    void WriteSettings();

    // Options menu.
    void ConfigurationClick();
    void HelpClick();
    void ExitClick();
    void DeletedEntriesClick();
    void ForgetPasswordClick();  // the configuration dialog's "Forget the saved password"

    // The adapters of the working folder's Adapters.list (AdaptersMenu.cpp).
    // Without a list the menu holds its commands only and nothing else of
    // the window changes.
    std::optional<TAdapterList> Adapters;
    // The last result of each listed adapter in this session, by entry name.
    std::map<std::string, TFleetResult> AdapterResults;
    // What Find on Network found of each adapter it added in this session,
    // by entry name: the table shows it until a backup keeps its page.
    std::map<std::string, TAdapterInventory> ScannedAdapters;
    // Reads the list again and shows it in the menu, the title and the
    // entries' tooltips; a list that can't be read is shown in the status
    // line, its bad lines above the entries (AdapterListNotice).
    void LoadAdapterList();
    void ShowAdapterListNotice();
    class QLabel* AdapterListNotice = nullptr;
    // Makes `adapter` the current adapter, as if its address and page had
    // been entered in Options > Configuration.
    void ChooseAdapter(const TAdapterLine& adapter);
    // The listed adapter whose address and page are the current ones; null
    // when none is.
    const TAdapterLine* CurrentAdapter() const;
    // A run over `adapters` (`jobs` at once) on a thread of its own, with a
    // progress dialog: "DONE K of N" and each adapter under way ("UNDERWAY
    // front (127.0.0.2)"); Cancel starts no more. The run's logins are
    // RunLogin's; `done` is told each result on the window's thread
    // (FleetProgress.cpp).
    struct TProgressTexts {
        std::string Title;     // "Back Up All"
        std::string Label;     // "Backing up adapters…"
        std::string Done;      // "Backed up"
        std::string UnderWay;  // "Reading"
    };
    struct TWindowRun {
        std::vector<TFleetResult> Results;  // in list order, as TFleetRun::Results
        bool Stopped = false;
    };
    TWindowRun RunWithProgress(const std::vector<TAdapterLine>& adapters, unsigned jobs, const TProgressTexts& texts,
                               const TFleetRun::TWork& work, const std::function<void(const TFleetResult&)>& done);
    // Backs up `adapters` with a progress dialog (Cancel stops after those
    // under way) and shows the result of each; returns the results.
    std::vector<TFleetResult> BackUpAdapters(const std::vector<TAdapterLine>& adapters);
    // Commits the folder to its History.git, where it has one, and pushes
    // it, off the window's thread (HistoryCommits.cpp): after each command
    // that may have kept states. `what` begins the commit's first line.
    void CommitHistory(const std::string& what, std::optional<std::size_t> ofAdapters = std::nullopt);
    void BackUpAll();
    // The login of a run's workers (Back Up All, Apply Profile): answered on
    // the window's thread one adapter at a time, so that a password typed
    // for one adapter is there for the next (TAdapterLogin::StartRun).
    TCredentialsProvider RunLogin();
    // A profile's settings written to adapters of the list (ApplyProfile.cpp):
    // those given, or all.
    void ApplyProfile();
    void ApplyProfile(const std::vector<TAdapterLine>& adapters);
    // New firmware on adapters of the list, and restarts (UpgradeFirmware.cpp).
    void UpgradeFirmware();
    // Restarts `adapters` after one question, with a progress dialog, and
    // shows whether each answered again.
    void RestartAdapters(const std::vector<TAdapterLine>& adapters);
    void ShowAdaptersDialog();
    // Renames a listed adapter: its entry, versions, kept pages and list
    // line together (RenameEntryAndAdapter), or its line alone while it has
    // no entry; the rows of its entry follow (AdaptersDialog.cpp).
    void RenameListedAdapter(const std::string& name, const std::string& newName);
    // The row of the entry of this name; -1 where none is.
    int EntryRowOf(const std::string& name) const;
    // Before an entry is written: true when it may go to the current
    // adapter, asking first when the list names another adapter for it.
    bool ConfirmAdapterOfEntry(int index);

    // Entry commands, run on this window (commands/).
    void CreateEntry();
    void FetchEntry(int index, bool isNew);
    void RefreshEntry(int index);  // FetchEntry of a listed entry
    void SendEntry(int index);
    void DeleteEntry(int index);

    // The context menu of an entry (EntryMenu.cpp) and what it offers.
    void EntryMenu(int index, const QPoint& globalPos);
    // The chosen entry's row (chosen by a click or the arrow keys, or by a
    // command that made, renamed or brought it back); -1 where none is. The
    // keys and menus act on it, never on the row the pointer passes over.
    int ChosenEntry() const;
    // The row the pointer or a drag of the adapter last passed over, lit for
    // the drags; -1 where none is.
    int HoveredEntry() const { return HoverRow; }
    // Reads the folder's entry files again, in name order.
    void ReloadList();
    void CompareWithAdapter(int index);
    void CompareWithOther(int index);
    void ShowVersions(int index);
    void RenameEntry(int index);
    void ExportProfile(int index);
    void ImportProfile(int index);

    // Drag and drop. Points are in the coordinates of the control the
    // handler is named after (for the list, its rows' area); `source` is the
    // control the drag came from (EntryList or AdapterPicture); a drag-over handler
    // answers in `accept`.
    void EntryListMouseMove(const QPoint& pos);
    void EntryListStartDrag(const QPoint& pos);
    void EntryListEndDrag();
    void EntryListDragOver(QObject* source, const QPoint& pos, bool& accept);
    void EntryListDragDrop(QObject* source, const QPoint& pos);
    void AdapterDragOver(QObject* source, const QPoint& pos, bool& accept);
    void AdapterDragDrop(QObject* source, const QPoint& pos);
    void WasteBinDragOver(QObject* source, const QPoint& pos, bool& accept);
    void WasteBinDragDrop(QObject* source, const QPoint& pos);
    void NewFileDragOver(QObject* source, const QPoint& pos, bool& accept);
    void NewFileDragDrop(QObject* source, const QPoint& pos);

    // What the commands see of this window (commands/CommandHost.h).
    int EntryCount() const override;
    std::string EntryName(int index) const override;
    std::string EntryFile(int index) const override;
    int AddEntry(const std::string& name) override;
    int AddEntryFile(const std::string& file) override;
    void SetEntry(int index, const std::string& name, const std::string& file) override;
    void RemoveEntry(int index) override;
    void ChooseEntry(int index) override;
    TSipura& WorkingConfig() override { return *DeviceConfig; }
    void SetStatusText(const std::string& text) override;
    std::string StatusText() const override;
    void StartAdapterCommand() override;
    using TCommandHost::FetchAdapterPage;
    std::string FetchAdapterPage(std::chrono::milliseconds within) override;
    void SendToAdapter(const std::string& body) override;
    bool LoginGaveUp() const override;
    bool LoginClosed() const override;
    std::string AdapterAddress() const override { return DeviceAddress; }
    std::string AdapterPage() const override { return DevicePage; }
    void WaitForAdapter(std::chrono::milliseconds span) override;
    void SetCountdown(const std::string& text, std::chrono::steady_clock::time_point deadline) override;
    void ClearCountdown() override;
    void ShowComparison(const std::string& title, const std::string& leftTitle, const std::string& rightTitle,
                        const TFieldComparison& comparison, bool onlyDifferences) override;

    // Where the settings file lives: "Dovrani.ini" in the user's
    // configuration directory.
    static QString SettingsFileName();

signals:
    // Adapters.list was read anew and differs from what was shown.
    void AdapterListChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // Names, descriptions and tooltips of the controls, the text of an empty
    // list, the keyboard's way through the window (FirstStart.cpp).
    void DescribeControls();
    void ShowAddressInTitle();
    void UpdateEmptyListText();
    // The status text, or with none and no address set, SetAddressHint.
    void ShowStatusLine();
    void ShowDropTarget(QWidget* target);  // null: none
    bool ActivateEvent(QObject* watched, QEvent* event);
    QLabel* EmptyListText = nullptr;
    QWidget* DropHighlight = nullptr;
    void ShowFocusFrame();
    QWidget* FocusFrame = nullptr;  // around the panel's control that has the focus
    // The folder watch (ListWatch.cpp): rows follow files that other
    // programs add, remove or rename.
    void WatchFolder();
    void FolderChanged();
    class QFileSystemWatcher* FolderWatch = nullptr;
    std::set<std::string> FolderFiles;  // the entry files the folder held when last read (ScanEntries, FolderChanged)
    void PlaceMainPanel();
    void SetUpAdaptersMenu();
    void SetUpApplyProfile();
    void SetUpUpgradeFirmware();
    void ShowAdapterTooltips();
    // The tooltip of the row of entry file `file`: the listed adapter it is
    // backed up from; empty for none.
    QString AdapterTooltip(const std::string& file) const;
    void ShowCurrentAdapter();
    // Shows a wait for another program's writer in the status line.
    void InstallEntryLockWait();
    class QFileSystemWatcher* AdapterListWatch = nullptr;
    QActionGroup* AdapterChoices = nullptr;
    int AddEntryRow(const std::string& name, const std::string& file);

    // The wiring of the context menu and F2 (EntryMenu.cpp).
    void SetUpEntryMenu();
    void RunOnChosen(void (TMainWindow::*command)(int));
    void UpdateEntryActions();
    bool EntryMenuEvent(QObject* watched, QEvent* event);

    // The wiring of Qt's drag and drop to the handlers above (Gestures.cpp).
    void SetUpGestures();
    bool GestureEvent(QObject* watched, QEvent* event);
    bool ListMouseEvent(QMouseEvent* event);
    bool DropEvent(QObject* watched, QEvent* event);
    QObject* GestureSource(const QDropEvent* event) const;
    int EntryAt(const QPoint& pos) const;
    void ShowHover(int row);  // -1: none
    int HoverRow = -1;
    void RunDrag(QObject* source);
    QWidget* ListArea = nullptr;    // the list's rows' area, where its mouse and drag events arrive
    QPoint PressPoint;              // where the button went down on the list
    QObject* DropTarget = nullptr;  // the target whose last drag-over answer was yes

    std::string StatusBytes;  // the status text as set, shown decoded
};

extern TMainWindow* MainWindow;

// What the status line says while no address is set and nothing else is to be said.
inline constexpr const char* SetAddressHint = "First set the adapter's address: Options > Configuration";
// The same where the folder lists adapters.
inline constexpr const char* ChooseAdapterHint =
    "Choose an adapter in the Adapters menu (Ctrl+1), or set an address: Options > Configuration";

// Whether a file name ends in ".Sipura", in any letter case.
bool HasEntryExtension(std::string_view file);
