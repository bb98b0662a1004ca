// The main window: the entry list, the device and waste-bin pictures, the
// "New File" box, the status line and the Options menu; the device address
// and its settings file.
#pragma once

#include "DeviceHttp.h"
#include "Sipura.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QAction;
class QEvent;
class QLabel;
class QListWidget;
class QMenu;
class QSettings;
class QStatusBar;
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
    QAction* N1;
    QAction* Exit1;
    TDeviceHttp HTTP;  // the exchanges with the device, used by the entry commands

    bool Dragging = false;
    int DragIndex = 0;
    std::unique_ptr<TSipura> DeviceConfig;
    std::unique_ptr<QSettings> IniFile;
    std::string DeviceAddress;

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

    // Entry commands.
    void CreateEntry();
    void FetchEntry(int index, bool isNew);
    void SendEntry(int index);
    void DeleteEntry(int index);

    // The entry list. Each row keeps the bytes of the entry's name and of its
    // file: for a listed file, the file name exactly as the directory gave
    // it; for a row added here, name + ".Sipura".
    int EntryCount() const;
    std::string EntryName(int index) const;
    std::string EntryFile(int index) const;
    int AddEntry(const std::string& name);  // returns the new row's index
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

    std::string StatusBytes;  // the status text as set, shown decoded
};

extern TForm1* Form1;
