#include "Dovrani1.h"

#include "Dovrani2.h"
#include "Dovrani3.h"
#include "ExchangeRunner.h"
#include "Pictures.h"
#include "Platform.h"
#include "XiControls.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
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

TForm1* Form1 = nullptr;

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

bool HasEntryExtension(std::string_view file)
{
    return file.size() >= EntryExtension.size()
        && SameText(file.substr(file.size() - EntryExtension.size()), EntryExtension);
}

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

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    Form1 = this;
    CreateControls();
    RunHandler([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    RunHandler([this] { FormDestroy(); });
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateControls()
{
    setWindowTitle("Dovrani");
    setFont(FormFont(11));
    setBackgroundRole(QPalette::Button);

    Options1 = menuBar()->addMenu("Options");
    Configuration1 = Options1->addAction("Configuration");
    Help1 = Options1->addAction("Help");
    N1 = Options1->addSeparator();
    Exit1 = Options1->addAction("E&xit");
    connect(Configuration1, &QAction::triggered, this, [this] { RunHandler([this] { Configuration1Click(); }); });
    connect(Help1, &QAction::triggered, this, [this] { RunHandler([this] { Help1Click(); }); });
    connect(Exit1, &QAction::triggered, this, [this] { RunHandler([this] { Exit1Click(); }); });

    auto* client = new QWidget(this);
    client->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ListBox1 = new QListWidget(client);
    ListBox1->setFont(FormFont(13));
    QPalette listColours = ListBox1->palette();
    listColours.setColor(QPalette::Base, QColor(0xC1, 0xE0, 0xFF));
    ListBox1->setPalette(listColours);
    ListBox1->setItemDelegate(new TRowDelegate(ListBox1));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSortingEnabled(false);
    layout->addWidget(ListBox1, 1);

    MainPanel = new TXiPanel(csSky, client);
    MainPanel->setFixedWidth(PanelWidth);
    MainPanel->installEventFilter(this);
    layout->addWidget(MainPanel);

    Image2 = new QLabel(MainPanel);
    Image2->setPixmap(WasteBinPicture());
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new QLabel(MainPanel);
    Image1->setPixmap(DevicePicture());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    XiPanel2 = new TXiPanel(csSky, MainPanel);
    XiPanel2->SetCaption("New File");
    setCentralWidget(client);

    StatusBar = new QStatusBar(this);
    StatusBar->setFixedHeight(19);
    StatusBar->setSizeGripEnabled(true);
    StatusLabel = new TStatusLabel(StatusBar);
    StatusBar->addWidget(StatusLabel, 1);
    setStatusBar(StatusBar);
    Exchanges = new TExchangeRunner(this, StatusBar, HTTP);

    // 411 by 403 outside, with a frame of 4 pixels and a caption of 19.
    resize(403, 376);
    PlaceMainPanel();
    SetUpGestures();
    SetUpEntryMenu();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(411 / 2, 403 / 2));
}

// Lays out the pictures and the "New File" box on the main panel: the waste
// bin keeps its place below the top-right corner, the device and "New File"
// keep theirs above the bottom-right corner.
void TForm1::PlaceMainPanel()
{
    const int right = MainPanel->width() - PanelWidth;
    const int bottom = MainPanel->height() - PanelHeight;
    Image2->setGeometry(48 + right, 32, 37, 41);
    Image1->setGeometry(35 + right, 229 + bottom, 65, 41);
    XiPanel2->setGeometry(35 + right, 285 + bottom, 65, 33);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MainPanel && event->type() == QEvent::Resize)
        PlaceMainPanel();
    if (EntryMenuEvent(watched, event) || GestureEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormCreate()
{
    HTTP.Credentials = Exchanges->OnOwnThread(
        [this](const TCredentialRequest& request) { return Login.Answer(request); });
    IniFile = std::make_unique<QSettings>(SettingsFileName(), QSettings::IniFormat);
    ReadSettings();
    DeviceConfig = std::make_unique<TSipura>();
    ScanEntries();
}

QString TForm1::SettingsFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Dovrani.ini";
}

void TForm1::ReadSettings()
{
    DeviceAddress = AddressFromSetting(IniFile->value("Device/BaseURL", QString()));
}

// Lists the entry files of the working directory: every name ending in
// ".Sipura" in any letter case, hidden files and directories included, in the
// order the directory gives them. The entry's name is what comes before the
// first ".SIPURA" in the upper-cased name.
void TForm1::ScanEntries()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(".", error);
    const fs::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().native();
        if (!HasEntryExtension(file))
            continue;
        AddEntryFile(file);
    }
}

void TForm1::FormDestroy()
{
    if (IniFile)
        WriteSettings();
    IniFile.reset();
    DeviceConfig.reset();
}

void TForm1::WriteSettings()
{
    IniFile->setValue("Device/BaseURL", AddressSetting(DeviceAddress));
    IniFile->sync();
    if (IniFile->status() == QSettings::AccessError)
        throw std::runtime_error("Unable to write to " + ToBytes(QFile::encodeName(IniFile->fileName())));
}

void TForm1::Configuration1Click()
{
    const QString shown = QString::fromLocal8Bit(FromBytes(DeviceAddress));
    Config->Edit1->setText(shown);
    Config->XiButton3->setEnabled(true);
    const auto forget = connect(Config->XiButton3, &QPushButton::clicked, this,
                                [this] { RunHandler([this] { ForgetPasswordClick(); }); });
    const auto disconnectForget = qScopeGuard([forget] { disconnect(forget); });
    if (Config->exec() != QDialog::Accepted)
        return;
    // Text that still reads as it was shown keeps the address's own bytes,
    // even those the display could not show.
    const QString typed = Config->Edit1->text();
    if (typed != shown)
        DeviceAddress = ToBytes(typed.toLocal8Bit());
}

// Forgets the login of the configured address, in the keyring and in memory.
void TForm1::ForgetPasswordClick()
{
    Login.Forget(DeviceAddress);
    HTTP.ForgetCredentials();
    Config->XiButton3->setEnabled(false);
}

void TForm1::Help1Click()
{
    SipuraHelp->exec();
}

void TForm1::Exit1Click()
{
    close();
}

int TForm1::EntryCount() const
{
    return ListBox1->count();
}

std::string TForm1::EntryName(int index) const
{
    return ToBytes(ListBox1->item(index)->data(EntryNameRole).toByteArray());
}

std::string TForm1::EntryFile(int index) const
{
    return ToBytes(ListBox1->item(index)->data(EntryFileRole).toByteArray());
}

int TForm1::AddEntry(const std::string& name)
{
    return AddEntryRow(name, name + std::string(EntryExtension));
}

int TForm1::AddEntryFile(const std::string& file)
{
    return AddEntryRow(EntryNameOf(file), file);
}

std::string TForm1::EntryNameOf(const std::string& file)
{
    return file.substr(0, UpperAscii(file).find(UpperAscii(EntryExtension)));
}

void TForm1::SetEntry(int index, const std::string& name, const std::string& file)
{
    QListWidgetItem* item = ListBox1->item(index);
    item->setText(QFile::decodeName(FromBytes(name)));
    item->setData(EntryNameRole, FromBytes(name));
    item->setData(EntryFileRole, FromBytes(file));
}

void TForm1::RemoveEntry(int index)
{
    delete ListBox1->takeItem(index);
}

int TForm1::AddEntryRow(const std::string& name, const std::string& file)
{
    auto* item = new QListWidgetItem(QFile::decodeName(FromBytes(name)));
    item->setData(EntryNameRole, FromBytes(name));
    item->setData(EntryFileRole, FromBytes(file));
    ListBox1->addItem(item);
    return ListBox1->count() - 1;
}

void TForm1::SetStatusText(const std::string& text)
{
    StatusBytes = text;
    static_cast<TStatusLabel*>(StatusLabel)->SetFullText(QString::fromLocal8Bit(FromBytes(text)));
}

std::string TForm1::StatusText() const
{
    return StatusBytes;
}
