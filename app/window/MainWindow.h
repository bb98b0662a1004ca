// The main window: the entry list, the device and waste-bin pictures, the
// "New File" box, the status line and the Options menu; the device address
// and its settings file.
#pragma once

#include "AdapterLogin.h"
#include "DeviceHttp.h"
#include "Sipura.h"

#include <QMainWindow>
#include <QPoint>

#include <chrono>
#include <memory>
#include <string>

class QAction;
class QDropEvent;
class QEvent;
class QLabel;
class QListWidget;
class QMenu;
class QMouseEvent;
class QSettings;
class QStatusBar;
class TExchangeRunner;
class TXiPanel;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls.
    QListWidget* ListBox1;
    TXiPanel* MainPanel;
    QLabel* Image2;      // waste bin
    QLabel* Image1;      // the device
    TXiPanel* XiPanel2;  // "New File"
    QStatusBar* StatusBar;
    QLabel* StatusLabel;  // the status line's text
    QMenu* Options1;
    QAction* Configuration1;
    QAction* Help1;
    QAction* DeletedEntries1;  // "Deleted entries…"
    QAction* N1;
    QAction* Exit1;
    TDeviceHttp HTTP;  // the exchanges with the device, used by the entry commands
    TAdapterLogin Login;  // answers HTTP's logins: remembered, or asked of the user
    TExchangeRunner* Exchanges;  // runs HTTP's exchanges while the window stays alive

    bool Dragging = false;
    int DragIndex = 0;
    std::unique_ptr<TSipura> DeviceConfig;
    std::unique_ptr<QSettings> IniFile;
    std::string DeviceAddress;
    // How long the adapter is given to show its configuration again after a
    // write, when it is read back to check the write.
    std::chrono::milliseconds SendCheckLimit{60000};

    // Start-up and shut-down.
    void FormCreate();
    void ReadSettings();
    void ScanEntries();
    void FormDestroy();
    void WriteSettings();

    // Options menu.
    void Configuration1Click();
    void Help1Click();
    void Exit1Click();
    void DeletedEntries1Click();
    void ForgetPasswordClick();  // the configuration dialog's "Forget the saved password"

    // Entry commands.
    void CreateEntry();
    void FetchEntry(int index, bool isNew);
    void SendEntry(int index);
    void DeleteEntry(int index);
    // The adapter's page, read off the window's thread (DeviceError when it
    // can't be had, DeviceCancelled when the user ends the read); a login
    // typed for it is kept once the read went through.
    std::string FetchAdapterPage();

    // The context menu of an entry and what it offers (EntryMenu.cpp,
    // VersionCommands.cpp).
    void EntryMenu(int index, const QPoint& globalPos);
    void CompareWithAdapter(int index);
    void CompareWithOther(int index);
    void ShowVersions(int index);
    void RenameEntry(int index);

    // Drag and drop. Points are in the coordinates of the control the
    // handler is named after (for the list, its rows' area); `source` is the
    // control the drag came from (ListBox1 or Image1); a drag-over handler
    // answers in `accept`.
    void ListBox1MouseMove(const QPoint& pos);
    void ListBox1StartDrag(const QPoint& pos);
    void ListBox1EndDrag();
    void ListBox1DragOver(QObject* source, const QPoint& pos, bool& accept);
    void ListBox1DragDrop(QObject* source, const QPoint& pos);
    void Image1DragOver(QObject* source, const QPoint& pos, bool& accept);
    void Image1DragDrop(QObject* source, const QPoint& pos);
    void Image2DragOver(QObject* source, const QPoint& pos, bool& accept);
    void Image2DragDrop(QObject* source, const QPoint& pos);
    void XiPanel2DragOver(QObject* source, const QPoint& pos, bool& accept);
    void XiPanel2DragDrop(QObject* source, const QPoint& pos);

    // The entry list. Each row keeps the bytes of the entry's name and of its
    // file: for a listed file, the file name exactly as the directory gave
    // it; for a row added here, name + ".Sipura".
    int EntryCount() const;
    std::string EntryName(int index) const;
    std::string EntryFile(int index) const;
    int AddEntry(const std::string& name);  // returns the new row's index
    int AddEntryFile(const std::string& file);  // a row for a file, named as at start
    void SetEntry(int index, const std::string& name, const std::string& file);
    // The entry name a file is listed under: what comes before the first
    // ".SIPURA" in the upper-cased name (the whole name where there is none).
    static std::string EntryNameOf(const std::string& file);
    void RemoveEntry(int index);

    // The status line's one text.
    void SetStatusText(const std::string& text);
    std::string StatusText() const;

    // Where the settings file lives: "Dovrani.ini" in the user's
    // configuration directory.
    static QString SettingsFileName();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void PlaceMainPanel();
    int AddEntryRow(const std::string& name, const std::string& file);

    // The wiring of the context menu and F2 (EntryMenu.cpp).
    void SetUpEntryMenu();
    bool EntryMenuEvent(QObject* watched, QEvent* event);

    // The wiring of Qt's drag and drop to the handlers above (Gestures.cpp).
    void SetUpGestures();
    bool GestureEvent(QObject* watched, QEvent* event);
    bool ListMouseEvent(QMouseEvent* event);
    bool DropEvent(QObject* watched, QEvent* event);
    QObject* GestureSource(const QDropEvent* event) const;
    int EntryAt(const QPoint& pos) const;
    void RunDrag(QObject* source);
    QWidget* ListArea = nullptr;    // the list's rows' area, where its mouse and drag events arrive
    QPoint PressPoint;              // where the button went down on the list
    QObject* DropTarget = nullptr;  // the target whose last drag-over answer was yes

    std::string StatusBytes;  // the status text as set, shown decoded
};

extern TForm1* Form1;
