/*
 * Runs the firmware upgrade dialog: the user picks a product, image URL and version, previews the
 * checked adapters, then confirms an upgrade of those the preview planned. StartPreview and
 * StartUpgrade both go through StartRun, which launches one worker thread over a private copy of
 * the adapter work. The worker posts AdapterStarted, AdapterDone and finally RunEnded back to the
 * dialog's thread as queued calls, so Adapters, UnderWay and the widgets are changed only there.
 * StopWanted is the atomic flag the worker polls. Running means the worker is still joinable, and
 * RunEnded ends that by joining it. While idle, editing the URL, version, product or checks clears
 * Previewed, so Upgrade needs a fresh preview.
 */
#include "dialogs/UpgradeFirmwareDialog.h"

#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/ResyncPath.h"
#include "fleet/Inventory.h"
#include "platform/Platform.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TUpgradeFirmwareDialog::TUpgradeFirmwareDialog(TUpgradeFirmwareHost host, QWidget* parent)
    : QDialog(parent), Host(std::move(host))
{
    setWindowTitle("Upgrade Firmware");
    resize(720, 560);

    UrlEdit = new QLineEdit;
    UrlEdit->setToolTip("Where the adapters fetch the maker's firmware image: http://, https:// or tftp://");
    VersionEdit = new QLineEdit;
    VersionEdit->setToolTip("The software version the image holds, as the adapters' page shows it");
    ProductBox = new QComboBox;
    ProductBox->setToolTip("The product the image is for: firmware of one model is never sent to another");
    // Products gets one entry per line of Host.Adapters, in the same order, so FillAdapters can
    // index it by position; each distinct non-empty product goes into the combo box once.
    for (const auto& adapter : Host.Adapters) {
        Products.push_back(ReadKeptAdapter(Host.Folder, adapter).Inventory.Product);
        if (!Products.back().empty() && ProductBox->findText(ShownText(Products.back())) < 0)
            ProductBox->addItem(ShownText(Products.back()));
    }
    auto* form = new QFormLayout;
    form->addRow("Image &URL", UrlEdit);
    form->addRow("Target &version", VersionEdit);
    form->addRow("P&roduct", ProductBox);

    AdapterList = new QListWidget;
    AdapterList->setAccessibleName("Adapters to upgrade");
    AdapterList->setMaximumHeight(140);

    Progress = new QProgressBar;
    Progress->setRange(0, 1);
    Progress->setValue(0);
    ProgressLabel = new QLabel("Give the image's URL and version, then Preview reads the adapters and shows the plan");
    ProgressLabel->setWordWrap(true);
    Report = new QPlainTextEdit;
    Report->setReadOnly(true);
    Report->setLineWrapMode(QPlainTextEdit::NoWrap);
    Report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Report->setAccessibleName("The plan and what became of each adapter");

    PreviewButton = new QPushButton("&Preview");
    PreviewButton->setDefault(true);
    UpgradeButton = new QPushButton("&Upgrade…");
    CancelButton = new QPushButton("Cancel");
    CloseButton = new QPushButton("Close");
    for (auto* button : {UpgradeButton, CancelButton, CloseButton})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PreviewButton);
    buttons->addWidget(UpgradeButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);

    auto* adaptersLabel = new QLabel("A&dapters");
    adaptersLabel->setBuddy(AdapterList);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(adaptersLabel);
    layout->addWidget(AdapterList);
    layout->addWidget(Progress);
    layout->addWidget(ProgressLabel);
    layout->addWidget(Report, 1);
    layout->addLayout(buttons);

    connect(PreviewButton, &QPushButton::clicked, this, &TUpgradeFirmwareDialog::StartPreview);
    connect(UpgradeButton, &QPushButton::clicked, this, &TUpgradeFirmwareDialog::StartUpgrade);
    connect(CancelButton, &QPushButton::clicked, this, &TUpgradeFirmwareDialog::CancelRun);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // A new product refills the list with its adapters and drops any preview made for the previous
    // set.
    connect(ProductBox, &QComboBox::currentIndexChanged, this, [this] {
        FillAdapters();
        Invalidate();
    });
    // A preview holds for the image and the adapters it was made of.
    connect(UrlEdit, &QLineEdit::textEdited, this, &TUpgradeFirmwareDialog::Invalidate);
    connect(VersionEdit, &QLineEdit::textEdited, this, &TUpgradeFirmwareDialog::Invalidate);
    connect(AdapterList, &QListWidget::itemChanged, this, &TUpgradeFirmwareDialog::Invalidate);
    // Called directly because the combo box got its first item, and so its current index, before
    // this signal was connected.
    FillAdapters();
    UpdateButtons();
}

TUpgradeFirmwareDialog::~TUpgradeFirmwareDialog()
{
    // Asks the worker to start no more adapters, then blocks until it returns, so destruction
    // waits for the adapters already under way.
    StopWanted = true;
    if (Worker.joinable())
        Worker.join();
}

// The adapters whose kept page shows the chosen product, checked, then
// those whose product is not known yet, unchecked: a preview reads them.
void TUpgradeFirmwareDialog::FillAdapters()
{
    // Blocks itemChanged while rows are built and checked, so filling the list does not call
    // Invalidate.
    const QSignalBlocker quiet(AdapterList);
    AdapterList->clear();
    Shown.clear();
    const std::string product = ProductBox->currentText().toStdString();
    for (bool known : {true, false}) {
        for (std::size_t i = 0; i < Host.Adapters.size(); ++i) {
            // Example: with product P chosen and Products {P, empty, Q}, the known pass lists
            // adapter 0 checked, the unknown pass adds adapter 1 unchecked, adapter 2 is never
            // shown, and Shown becomes {0, 1}.
            if (known ? Products[i].empty() || Products[i] != product : !Products[i].empty())
                continue;
            std::string title = AdapterTitle(Host.Adapters[i]);
            if (!known)
                title += " (product not known yet)";
            auto* item = new QListWidgetItem(ShownText(title), AdapterList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(known ? Qt::Checked : Qt::Unchecked);
            Shown.push_back(i);
        }
    }
}

void TUpgradeFirmwareDialog::Invalidate()
{
    // During a run, Previewed is left alone; RunEnded sets it from the run's outcome.
    if (Running())
        return;
    Previewed = false;
    UpdateButtons();
}

void TUpgradeFirmwareDialog::UpdateButtons()
{
    const bool running = Running();
    bool anyChecked = false;
    for (int i = 0; i < AdapterList->count(); ++i)
        anyChecked = anyChecked || AdapterList->item(i)->checkState() == Qt::Checked;
    PreviewButton->setEnabled(!running && anyChecked);
    // Upgrade needs a preview that was neither stopped nor invalidated and that planned at least
    // one adapter.
    UpgradeButton->setEnabled(!running && Previewed && !AdaptersToUpgrade(Adapters).empty());
    CancelButton->setEnabled(running);
    CloseButton->setEnabled(!running);
    // Inputs stay disabled during a run, so the URL, version and choice on screen match what the
    // worker uses.
    for (QWidget* widget : std::initializer_list<QWidget*>{UrlEdit, VersionEdit, ProductBox, AdapterList})
        widget->setEnabled(!running);
}

void TUpgradeFirmwareDialog::StartPreview()
{
    if (Running())
        return;
    // Inputs are trimmed; the product comes from the combo box, whose text is empty only when no
    // kept page named a product.
    const std::string url = UrlEdit->text().trimmed().toStdString();
    const std::string version = VersionEdit->text().trimmed().toStdString();
    const std::string product = ProductBox->currentText().toStdString();
    try {
        if (url.empty())
            throw std::runtime_error("Give the URL the adapters fetch the firmware image from");
        // Converted inside the try block, so any std::exception from UpgradePath is shown like the
        // checks' own messages.
        UpgradeUrl = UpgradePath(url);
        if (version.empty())
            throw std::runtime_error("Give the software version the image holds, as the adapters' page shows it");
        if (product.empty())
            throw std::runtime_error("No adapter of the list has a kept page that names its product: back them up first");
    } catch (const std::exception& e) {
        ShowMessageBox(e.what(), TMsgKind::Error);
        return;
    }
    Version = version;
    Product = product;
    std::vector<TAdapterLine> chosen;
    // Each checked row is mapped back through Shown to its line in Host.Adapters.
    for (int i = 0; i < AdapterList->count(); ++i)
        if (AdapterList->item(i)->checkState() == Qt::Checked)
            chosen.push_back(Host.Adapters[Shown[static_cast<std::size_t>(i)]]);
    // The preview replaces the work of any earlier run with new items for the chosen lines.
    Adapters = WorkFor<TUpgradeAdapter>(chosen, Host.DefaultPage);
    Previewed = false;
    Report->clear();
    StartRun(TStage::Reading);
}

void TUpgradeFirmwareDialog::StartUpgrade()
{
    if (Running() || !Previewed)
        return;
    const std::size_t planned = AdaptersToUpgrade(Adapters).size();
    if (planned == 0)
        return;
    TBoxExtras extras;
    // The confirmation defaults to No, so Enter alone does not start the upgrade.
    extras.Default = TAnswer::No;
    // Example: with Host.Canaries 1 and 5 adapters planned, the text names one adapter going
    // first; with Canaries 0 that sentence is left out.
    const std::size_t canaries = std::min(Host.Canaries, planned);
    if (canaries > 0)
        extras.Informative = Counted(canaries, "adapter") + " first, alone: if one fails, no other adapter is asked. ";
    extras.Informative += "Calls drop while an adapter restarts. Each is waited for until it shows the new version; "
                          "its state before is kept as a version of its entry.";
    if (ShowMessageBox("Upgrade " + Counted(planned, "adapter") + " to " + Printable(Version) + "?",
                       TMsgKind::Confirmation, extras)
        != TAnswer::Yes)
        return;
    StartRun(TStage::Upgrading);
}

void TUpgradeFirmwareDialog::StartRun(TStage stage)
{
    Stage = stage;
    // The progress total counts every previewed adapter when reading, but only those the preview
    // planned when upgrading.
    Chosen = stage == TStage::Reading ? Adapters.size() : AdaptersToUpgrade(Adapters).size();
    Finished = 0;
    UnderWay.clear();
    // Reset before the thread starts, so a stop asked in the previous run does not end this one at
    // once.
    StopWanted = false;
    Progress->setRange(0, static_cast<int>(Chosen));
    Progress->setValue(0);
    // The worker has its own copy of the adapters; each one's state comes
    // back to the dialog's thread as it ends, before the run's end does.
    Worker = std::thread([this, stage, work = Adapters, host = Host, version = Version, path = UpgradeUrl]() mutable {
        const auto failure = [](const std::string& step, const DeviceError& e) {
            return step + ": " + Printable(e.what());
        };
        // Each event is posted as a queued call on this, so the slot runs later on the dialog's
        // thread and the worker never waits for it.
        const auto started = [this](std::size_t index) {
            QMetaObject::invokeMethod(this, [this, index] { AdapterStarted(index); }, Qt::QueuedConnection);
        };
        // The adapter is copied into the posted call when it ends, so later changes to work inside
        // the thread do not reach what the dialog receives.
        const auto done = [this, &work](std::size_t index) {
            QMetaObject::invokeMethod(this, [this, index, adapter = work[index]] { AdapterDone(index, adapter); },
                                      Qt::QueuedConnection);
        };
        const auto stopAsked = [this] { return StopWanted.load(); };
        if (stage == TStage::Reading) {
            std::vector<std::size_t> all(work.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = i;
            // Every adapter is read at least eight at a time: Jobs 4 gives 8, while Jobs 12 gives
            // 12.
            RunUpgradeStep(
                work, all, std::max(host.Jobs, 8u),
                [&](TDeviceHttp& http, TUpgradeAdapter& adapter) {
                    // The login is set on the connection only for this step and cleared after it.
                    http.Credentials = host.Login;
                    ReadForUpgrade(http, adapter, host.Folder, version, failure);
                    http.Credentials = nullptr;
                },
                started, done, stopAsked);
        } else {
            RunUpgradeWave(
                work, host.Canaries, host.Jobs,
                [&](TDeviceHttp& http, TUpgradeAdapter& adapter) {
                    http.Credentials = host.Login;
                    UpgradeAdapter(http, adapter, host.Folder, path, version, host.Wait, failure);
                    http.Credentials = nullptr;
                },
                started, done, stopAsked);
            // Those a failed canary or a stop left out say so.
            for (std::size_t index : AdaptersToUpgrade(work))
                QMetaObject::invokeMethod(this, [this, index, adapter = work[index]] { Adapters[index] = adapter; },
                                          Qt::QueuedConnection);
        }
        // Posted last, so by the time RunEnded runs, every earlier queued update from this run has
        // been applied.
        QMetaObject::invokeMethod(this, &TUpgradeFirmwareDialog::RunEnded, Qt::QueuedConnection);
    });
    ShowProgress();
    UpdateButtons();
}

void TUpgradeFirmwareDialog::AdapterStarted(std::size_t index)
{
    // UnderWay holds the adapters shown as in progress; AdapterDone removes each one again.
    UnderWay.insert(index);
    ShowProgress();
}

void TUpgradeFirmwareDialog::AdapterDone(std::size_t index, TUpgradeAdapter adapter)
{
    UnderWay.erase(index);
    ++Finished;
    Progress->setValue(static_cast<int>(Finished));
    const std::string text = Stage == TStage::Reading ? UpgradePlanText(adapter, Version)
                                                      : UpgradeResultText(adapter, Version);
    Report->appendPlainText(ShownText(Printable(adapter.Adapter.Name) + ": " + text));
    // The dialog's entry is replaced as each adapter ends, so Work and the progress text see its
    // newest state.
    Adapters[index] = std::move(adapter);
    ShowProgress();
}

void TUpgradeFirmwareDialog::ShowProgress()
{
    // Example: reading with 3 of 8 finished and one adapter under way gives "Read 3 of " followed
    // by Counted's wording for 8, then a line naming that adapter.
    std::string text = (Stage == TStage::Reading ? "Read " : "Upgraded ") + std::to_string(Finished) + " of "
                       + Counted(Chosen, "adapter");
    if (StopWanted)
        text += "; stopping after the adapters under way";
    for (std::size_t index : UnderWay)
        text += (Stage == TStage::Reading ? "\nReading " : "\nUpgrading ") + AdapterTitle(Adapters[index].Adapter)
                + (Stage == TStage::Reading ? "" : ": waiting for it to restart with " + Printable(Version));
    ProgressLabel->setText(ShownText(text));
}

void TUpgradeFirmwareDialog::RunEnded()
{
    // Joining makes Running() false. The worker posted this call as its last act, so the join
    // returns promptly.
    Worker.join();
    UnderWay.clear();
    // Captured once, so the summary and Previewed agree on whether this run was asked to stop.
    const bool stopped = StopWanted;
    std::string report, summary;
    if (Stage == TStage::Reading) {
        // An image of one model is never sent to another.
        KeepProduct(Adapters, Product);
        for (const auto& adapter : Adapters)
            report += Printable(adapter.Adapter.Name) + ": " + UpgradePlanText(adapter, Version) + "\n";
        const TUpgradeCounts counts = CountUpgrade(Adapters);
        const std::size_t planned = AdaptersToUpgrade(Adapters).size();
        // A stopped preview leaves Upgrade disabled, since some chosen adapters may not have been
        // read.
        Previewed = !stopped;
        summary = (stopped ? "Stopped: " : "") + Counted(planned, "adapter") + " to upgrade to " + Printable(Version)
                  + "; " + std::to_string(counts.AlreadyAt) + " already at it; " + std::to_string(counts.Skipped)
                  + " skipped; " + std::to_string(counts.Failed) + " failed";
        if (Previewed && planned > 0)
            summary += ". Upgrade sends the image";
    } else {
        for (const auto& adapter : Adapters)
            report += Printable(adapter.Adapter.Name) + ": " + UpgradeResultText(adapter, Version) + "\n";
        summary = UpgradeSummary(CountUpgrade(Adapters), Version, stopped);
        // After an upgrade, another upgrade needs a new preview first.
        Previewed = false;
    }
    Report->setPlainText(ShownText(report + summary));
    ProgressLabel->setText(ShownText(summary));
    UpdateButtons();
    if (Host.EntriesChanged)
        Host.EntriesChanged();
}

void TUpgradeFirmwareDialog::CancelRun()
{
    if (!Running())
        return;
    StopWanted = true;
    // Only sets the flag; the worker starts no further adapters, and the progress text at once
    // says it is stopping.
    ShowProgress();
}

void TUpgradeFirmwareDialog::reject()
{
    // Escape or the window's close button while a run goes on stops the run
    // first; the dialog closes once it ended.
    if (Running()) {
        // The first close only asks the run to stop; the dialog stays open, and a later close goes
        // through once RunEnded has joined the worker.
        CancelRun();
        return;
    }
    QDialog::reject();
}
