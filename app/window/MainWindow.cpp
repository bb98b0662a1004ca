#include "window/MainWindow.h"

#include "dialogs/SettingsDialog.h"
#include "dialogs/HelpDialog.h"
#include "dialogs/AboutBox.h"
#include "fleet/EntryRename.h"
#include "platform/ExchangeRunner.h"
#include "platform/Pictures.h"
#include "platform/Platform.h"
#include "platform/GradientControls.h"
#include "store/EntryVersions.h"
#include "text/Printable.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyledItemDelegate>

#include <filesystem>
#include <stdexcept>
#include <system_error>

TMainWindow* MainWindow = nullptr;

namespace {

constexpr int EntryFileRole = Qt::UserRole;      // QByteArray: the entry's file name
constexpr int EntryNameRole = Qt::UserRole + 1;  // QByteArray: the entry's name

// The main panel as laid out: 131 wide, 338 high; what is anchored to its
// bottom keeps its distance from the bottom edge when the window is resized.
constexpr int PanelWidth = 131;
constexpr int PanelHeight = 338;

// Every row of the entry list is 16 pixels high.
class TRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 16);
    }
};

// The status line's text, cut at the line's width with an ellipsis so that
// no text ever widens the window; the whole text is the tooltip. It asks for
// no width of its own: the status line gives it what is left beside the grip.
class TStatusLabel : public QLabel {
public:
    explicit TStatusLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);  // the texts hold entry names
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void SetFullText(const QString& text)
    {
        FullText = text;
        // Shown as written, even where a name looks like markup.
        setToolTip(text.isEmpty() ? QString() : "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>");
        Elide();
    }

    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide() { setText(fontMetrics().elidedText(FullText, Qt::ElideRight, contentsRect().width())); }

    QString FullText;
};

std::string ToBytes(const QByteArray& bytes)
{
    return bytes.toStdString();
}

QByteArray FromBytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

bool HasEntryExtension(std::string_view file)
{
    return file.size() >= EntryExtension.size()
        && SameText(file.substr(file.size() - EntryExtension.size()), EntryExtension);
}

namespace {

// The address goes into the settings file as text when the text gives back
// the same bytes, and as a byte array when it doesn't, so that no byte is
// lost either way.
QVariant AddressSetting(const std::string& address)
{
    const QByteArray bytes = FromBytes(address);
    const QString text = QString::fromLocal8Bit(bytes);
    if (text.toLocal8Bit() == bytes)
        return text;
    return bytes;
}

std::string AddressFromSetting(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return ToBytes(value.toByteArray());
    return ToBytes(value.toString().toLocal8Bit());
}

}  // namespace

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent)
{
    MainWindow = this;
    CreateControls();
    RunHandler([this] { FormCreate(); });
}

TMainWindow::~TMainWindow()
{
    RunHandler([this] { FormDestroy(); });
    // The list's rows go with the controls: nothing here hears of that.
    EntryList->model()->disconnect(this);
    EntryList->disconnect(this);
    if (MainWindow == this)
        MainWindow = nullptr;
}

void TMainWindow::CreateControls()
{
    setWindowTitle("Dovrani");
    setFont(FormFont(11));
    setBackgroundRole(QPalette::Button);

    OptionsMenu = menuBar()->addMenu("&Options");
    ConfigurationAction = OptionsMenu->addAction("&Configuration");
    HelpAction = OptionsMenu->addAction("&Help");
    HelpAction->setShortcut(Qt::Key_F1);
    ExitSeparator = OptionsMenu->addSeparator();
    ExitAction = OptionsMenu->addAction("E&xit");
    connect(ConfigurationAction, &QAction::triggered, this, [this] { RunHandler([this] { ConfigurationClick(); }); });
    connect(HelpAction, &QAction::triggered, this, [this] { RunHandler([this] { HelpClick(); }); });
    connect(ExitAction, &QAction::triggered, this, [this] { RunHandler([this] { ExitClick(); }); });
    // As in Qt's own examples: the Help menu, last on the bar, holds About.
    HelpMenu = menuBar()->addMenu("&Help");
    AboutAction = HelpMenu->addAction("&About Dovrani…");
    connect(AboutAction, &QAction::triggered, this, [this] { RunHandler([this] { ShowAboutBox(this); }); });

    auto* client = new QWidget(this);
    client->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Above the list: the bad lines of Adapters.list, while it has some.
    AdapterListNotice = new QLabel(client);
    AdapterListNotice->setObjectName("AdapterListNotice");
    AdapterListNotice->setWordWrap(true);
    AdapterListNotice->setTextFormat(Qt::PlainText);
    AdapterListNotice->setMargin(4);
    AdapterListNotice->setAutoFillBackground(true);
    QPalette noticeColours = AdapterListNotice->palette();
    noticeColours.setColor(QPalette::Window, QColor(0xFF, 0xF0, 0xB0));
    AdapterListNotice->setPalette(noticeColours);
    AdapterListNotice->hide();
    column->addWidget(AdapterListNotice);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addLayout(layout, 1);

    EntryList = new QListWidget(client);
    EntryList->setFont(FormFont(13));
    QPalette listColours = EntryList->palette();
    listColours.setColor(QPalette::Base, QColor(0xC1, 0xE0, 0xFF));
    EntryList->setPalette(listColours);
    EntryList->setItemDelegate(new TRowDelegate(EntryList));
    EntryList->setUniformItemSizes(true);
    EntryList->setSortingEnabled(false);
    layout->addWidget(EntryList, 1);

    MainPanel = new TGradientPanel(csSky, client);
    MainPanel->setFixedWidth(PanelWidth);
    MainPanel->installEventFilter(this);
    layout->addWidget(MainPanel);

    WasteBin = new QLabel(MainPanel);
    WasteBin->setPixmap(WasteBinPicture());
    WasteBin->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AdapterPicture = new QLabel(MainPanel);
    AdapterPicture->setPixmap(DevicePicture());
    AdapterPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NewFileBox = new TGradientPanel(csSky, MainPanel);
    NewFileBox->SetCaption("New File");
    setCentralWidget(client);

    StatusBar = new QStatusBar(this);
    StatusBar->setFixedHeight(19);
    StatusBar->setSizeGripEnabled(true);
    StatusLabel = new TStatusLabel(StatusBar);
    StatusBar->addWidget(StatusLabel, 1);
    setStatusBar(StatusBar);
    Exchanges = new TExchangeRunner(this, StatusBar, HTTP);
    connect(Exchanges, &TExchangeRunner::Cancelling, this, [this] { Login.Keyring.Abandon(); });
    DescribeControls();

    // 411 by 403 outside, with a frame of 4 pixels and a caption of 19.
    resize(403, 376);
    PlaceMainPanel();
    SetUpGestures();
    SetUpEntryMenu();
    SetUpAdaptersMenu();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(411 / 2, 403 / 2));
}

// Lays out the pictures and the "New File" box on the main panel: the waste
// bin keeps its place below the top-right corner, the device and "New File"
// keep theirs above the bottom-right corner.
void TMainWindow::PlaceMainPanel()
{
    const int right = MainPanel->width() - PanelWidth;
    const int bottom = MainPanel->height() - PanelHeight;
    WasteBin->setGeometry(48 + right, 32, 37, 41);
    AdapterPicture->setGeometry(35 + right, 229 + bottom, 65, 41);
    NewFileBox->setGeometry(35 + right, 285 + bottom, 65, 33);
    if (FocusFrame != nullptr && FocusFrame->isVisible())
        ShowFocusFrame();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MainPanel && event->type() == QEvent::Resize)
        PlaceMainPanel();
    if (EntryMenuEvent(watched, event) || ActivateEvent(watched, event) || GestureEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// How long a command waits for another program writing in the folder.
constexpr std::chrono::seconds EntryLockWait{30};

} // namespace

void TMainWindow::FormCreate()
{
    HTTP.Credentials = Exchanges->OnOwnThread(
        [this](const TCredentialRequest& request) { return Login.Answer(request); });
    IniFile = std::make_unique<QSettings>(SettingsFileName(), QSettings::IniFormat);
    ReadSettings();
    ShowAddressInTitle();
    DeviceConfig = std::make_unique<TSipura>();
    ScanEntries();
    // What a writer that crashed left, and a writer waiting for another
    // program that writes an entry: the status line says so and the window
    // keeps painting.
    RecoverFolder(".");
    InstallEntryLockWait();
    WatchFolder();
    LoadAdapterList();
    // A desktop session that ends asks the programs to save first.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        RunHandler([this] {
            if (IniFile)
                WriteSettings();
        });
    });
}

void TMainWindow::InstallEntryLockWait()
{
    SetEntryLockWait(EntryLockWait, [this](const std::string& entryFile, bool) {
        SetStatusText("Waiting for another program writing " + entryFile);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

QString TMainWindow::SettingsFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Dovrani.ini";
}

void TMainWindow::ReadSettings()
{
    DeviceAddress = AddressFromSetting(IniFile->value("Device/BaseURL", QString()));
    // An address pasted into the file from a browser is taken as the dialog
    // takes it, a page after it as the page; an "https://" one stays, and
    // each exchange says why it fails.
    std::string addressPage;
    try {
        TAdapterAddress read = ReadAdapterAddress(DeviceAddress);
        DeviceAddress = std::move(read.Address);
        addressPage = std::move(read.Page);
    } catch (const DeviceError&) {
        try {
            DeviceAddress = NormalAddress(DeviceAddress);
        } catch (const DeviceError&) {
        }
    }
    const std::string page = ToBytes(IniFile->value("Device/Page", QString()).toString().toLocal8Bit());
    try {
        CheckPagePath(page);
        DevicePage = page;
    } catch (const DeviceError&) {
        DevicePage = addressPage.empty() ? std::string(DefaultPagePath) : addressPage;
    }
}

// Lists the entry files of the working directory: every name ending in
// ".Sipura" in any letter case, hidden files and directories included, in
// name order, letter case ignored. The entry's name is what comes before the
// first ".SIPURA" in the upper-cased name.
void TMainWindow::ScanEntries()
{
    const std::vector<std::string> files = EntryFilesInFolder();
    for (const std::string& file : files)
        AddEntryFile(file);
    FolderFiles = std::set<std::string>(files.begin(), files.end());
}

void TMainWindow::FormDestroy()
{
    SetEntryLockWait(EntryLockWait, nullptr);
    if (IniFile)
        WriteSettings();
    IniFile.reset();
    DeviceConfig.reset();
}

void TMainWindow::WriteSettings()
{
    IniFile->setValue("Device/BaseURL", AddressSetting(DeviceAddress));
    // The page's path is written only when it is not the default one.
    if (DevicePage == DefaultPagePath)
        IniFile->remove("Device/Page");
    else
        IniFile->setValue("Device/Page", QString::fromLocal8Bit(FromBytes(DevicePage)));
    IniFile->sync();
    if (IniFile->status() == QSettings::AccessError)
        throw std::runtime_error("Unable to write to " + ToBytes(QFile::encodeName(IniFile->fileName())));
}

void TMainWindow::ConfigurationClick()
{
    const QString shown = QString::fromLocal8Bit(FromBytes(DeviceAddress));
    SettingsDialog->AddressEdit->setText(shown);
    SettingsDialog->PageEdit->setText(QString::fromLocal8Bit(FromBytes(DevicePage)));
    SettingsDialog->ForgetButton->setEnabled(true);
    const auto forget = connect(SettingsDialog->ForgetButton, &QPushButton::clicked, this,
                                [this] { RunHandler([this] { ForgetPasswordClick(); }); });
    const auto disconnectForget = qScopeGuard([forget] { disconnect(forget); });
    // Text that still reads as it was shown keeps the address's own bytes,
    // even those the display could not show.
    // An address pasted from a browser loses its "http://" and trailing
    // "/"; an address or a page's path that can't be one keeps the dialog
    // open, the text as typed and the reason under it.
    // A page after the address ("192.168.0.5/admin/voice/advanced") is the
    // page, unless the Page box was changed to another one.
    std::string address = DeviceAddress;
    std::string page;
    SettingsDialog->CheckInput = [&] {
        const QString typed = SettingsDialog->AddressEdit->text();
        page = ToBytes(SettingsDialog->PageEdit->text().trimmed().toLocal8Bit());
        if (page.empty())
            page = DefaultPagePath;
        try {
            if (typed != shown) {
                const TAdapterAddress read = ReadAdapterAddress(ToBytes(typed.toLocal8Bit()));
                address = read.Address;
                page = OnePage(read, page == DevicePage ? std::string() : page);
                if (page.empty())
                    page = DevicePage;
            }
        } catch (const DeviceError& e) {
            SettingsDialog->ShowProblem(SettingsDialog->AddressEdit, "IP address: " + ShownText(e.what()));
            return false;
        }
        try {
            CheckPagePath(page);
        } catch (const DeviceError& e) {
            SettingsDialog->ShowProblem(SettingsDialog->PageEdit, "Page: " + ShownText(e.what()));
            return false;
        }
        return true;
    };
    const auto noCheck = qScopeGuard([] { SettingsDialog->CheckInput = nullptr; });
    if (SettingsDialog->exec() != QDialog::Accepted)
        return;
    if (address != DeviceAddress || page != DevicePage)
        AdapterPostUrl.clear();
    DeviceAddress = std::move(address);
    DevicePage = std::move(page);
    ShowAddressInTitle();
    // Written at once: the session may end without Exit.
    WriteSettings();
}

// Forgets the login of the configured address, in the keyring and in memory.
void TMainWindow::ForgetPasswordClick()
{
    Login.Forget(DeviceAddress);
    HTTP.ForgetCredentials();
    SettingsDialog->ForgetButton->setEnabled(false);
}

void TMainWindow::HelpClick()
{
    HelpDialog->exec();
}

void TMainWindow::ExitClick()
{
    close();
}

int TMainWindow::EntryCount() const
{
    return EntryList->count();
}

std::string TMainWindow::EntryName(int index) const
{
    return ToBytes(EntryList->item(index)->data(EntryNameRole).toByteArray());
}

std::string TMainWindow::EntryFile(int index) const
{
    return ToBytes(EntryList->item(index)->data(EntryFileRole).toByteArray());
}

int TMainWindow::AddEntry(const std::string& name)
{
    return AddEntryRow(name, name + std::string(EntryExtension));
}

int TMainWindow::AddEntryFile(const std::string& file)
{
    return AddEntryRow(EntryNameOf(file), file);
}

void TMainWindow::SetEntry(int index, const std::string& name, const std::string& file)
{
    QListWidgetItem* item = EntryList->item(index);
    item->setText(QFile::decodeName(FromBytes(name)));
    item->setData(EntryNameRole, FromBytes(name));
    item->setData(EntryFileRole, FromBytes(file));
    item->setToolTip(AdapterTooltip(file));
}

void TMainWindow::RemoveEntry(int index)
{
    // The lit row keeps to its entry.
    if (HoverRow == index)
        HoverRow = -1;
    else if (HoverRow > index)
        --HoverRow;
    delete EntryList->takeItem(index);
}

int TMainWindow::AddEntryRow(const std::string& name, const std::string& file)
{
    auto* item = new QListWidgetItem(QFile::decodeName(FromBytes(name)));
    item->setData(EntryNameRole, FromBytes(name));
    item->setData(EntryFileRole, FromBytes(file));
    item->setToolTip(AdapterTooltip(file));
    EntryList->addItem(item);
    return EntryList->count() - 1;
}

void TMainWindow::SetStatusText(const std::string& text)
{
    StatusBytes = text;
    ShowStatusLine();
}

void TMainWindow::ShowStatusLine()
{
    // With nothing to report and no address set, the line says what comes first.
    const char* hint = Adapters && !Adapters->Empty() ? ChooseAdapterHint : SetAddressHint;
    const std::string shown = StatusBytes.empty() && DeviceAddress.empty() ? std::string(hint) : StatusBytes;
    // Names and texts from an adapter or a file can't break the line.
    static_cast<TStatusLabel*>(StatusLabel)->SetFullText(QString::fromLocal8Bit(FromBytes(Printable(shown))));
}

std::string TMainWindow::StatusText() const
{
    return StatusBytes;
}
