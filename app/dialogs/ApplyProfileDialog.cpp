/*
 * Writes a profile's settings to chosen adapters in two runs on one worker thread. Preview reads
 * each checked adapter and shows what would change. Apply is offered only after a preview that ran
 * to the end and missed no setting, and it writes the adapters that change. StartRun copies the
 * work, settings and host into the worker, which hands each adapter's start and end back to the
 * dialog's thread through queued calls, and RunEnded joins the worker and writes the report in
 * list order. Running is simply whether that thread is still joinable.
 */
#include "dialogs/ApplyProfileDialog.h"

#include "compare/FlatProfile.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "files/FileReplace.h"
#include "fleet/ApplyPreview.h"
#include "platform/Platform.h"
#include "text/Printable.h"
#include "text/Counted.h"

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

TApplyProfileDialog::TApplyProfileDialog(TApplyProfileHost host, QWidget* parent)
    : QDialog(parent), Host(std::move(host))
{
    setWindowTitle("Apply Profile to Adapters");
    resize(720, 520);

    ProfileEdit = new QLineEdit;
    ProfileEdit->setToolTip("A provisioning profile (<flat-profile>) holding the settings to write, by name");
    ChooseButton = new QPushButton("C&hoose…");
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(ProfileEdit, 1);
    profileRow->addWidget(ChooseButton);
    auto* form = new QFormLayout;
    form->addRow("P&rofile", profileRow);
    // QFormLayout creates the label itself; its mnemonic is tied here to the line edit because the
    // row's field is a layout, not a widget.
    qobject_cast<QLabel*>(form->labelForField(profileRow))->setBuddy(ProfileEdit);

    AdapterList = new QListWidget;
    AdapterList->setAccessibleName("Adapters to write");
    for (const auto& adapter : Host.Adapters) {
        auto* item = new QListWidgetItem(ShownText(AdapterTitle(adapter)), AdapterList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    AdapterList->setMaximumHeight(140);

    Progress = new QProgressBar;
    // A 0..1 range at value 0 shows an empty bar before any run; StartRun sets the real range.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    ProgressLabel = new QLabel("Choose a profile and the adapters, then Preview shows what would change");
    ProgressLabel->setWordWrap(true);
    Report = new QPlainTextEdit;
    Report->setReadOnly(true);
    Report->setLineWrapMode(QPlainTextEdit::NoWrap);
    Report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Report->setAccessibleName("What changes on each adapter");

    PreviewButton = new QPushButton("&Preview");
    // Preview is the default so that Enter previews, and the other buttons are kept from taking
    // Enter.
    PreviewButton->setDefault(true);
    ApplyButton = new QPushButton("&Apply…");
    CancelButton = new QPushButton("Cancel");
    CloseButton = new QPushButton("Close");
    for (auto* button : {ApplyButton, CancelButton, CloseButton})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PreviewButton);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel("A&dapters"));
    // The label is item 1 because the form layout was added as item 0.
    qobject_cast<QLabel*>(layout->itemAt(1)->widget())->setBuddy(AdapterList);
    layout->addWidget(AdapterList);
    layout->addWidget(Progress);
    layout->addWidget(ProgressLabel);
    layout->addWidget(Report, 1);
    layout->addLayout(buttons);

    connect(ChooseButton, &QPushButton::clicked, this, [this] {
        if (const auto path = ChooseFile({TFileMode::Open, "Choose a Profile to Apply", ""}))
            ProfileEdit->setText(ShownText(*path));
    });
    connect(PreviewButton, &QPushButton::clicked, this, &TApplyProfileDialog::StartPreview);
    connect(ApplyButton, &QPushButton::clicked, this, &TApplyProfileDialog::StartApply);
    connect(CancelButton, &QPushButton::clicked, this, &TApplyProfileDialog::CancelRun);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // A preview holds for the profile and the adapters it was made of.
    connect(ProfileEdit, &QLineEdit::textEdited, this, &TApplyProfileDialog::Invalidate);
    connect(AdapterList, &QListWidget::itemChanged, this, &TApplyProfileDialog::Invalidate);
    UpdateButtons();
}

TApplyProfileDialog::~TApplyProfileDialog()
{
    // This asks the worker to start no more adapters, then waits for it, so the worker never calls
    // into a destroyed dialog.
    StopWanted = true;
    if (Worker.joinable())
        Worker.join();
}

void TApplyProfileDialog::Invalidate()
{
    // During a run Previewed is left alone, because RunEnded decides it.
    if (Running())
        return;
    Previewed = false;
    UpdateButtons();
}

void TApplyProfileDialog::UpdateButtons()
{
    const bool running = Running();
    bool anyChecked = false;
    for (int i = 0; i < AdapterList->count(); ++i)
        anyChecked = anyChecked || AdapterList->item(i)->checkState() == Qt::Checked;
    PreviewButton->setEnabled(!running && anyChecked);
    // Apply needs a finished preview and at least one adapter picked for writing.
    ApplyButton->setEnabled(!running && Previewed && !AdaptersToWrite(Adapters).empty());
    CancelButton->setEnabled(running);
    CloseButton->setEnabled(!running);
    ProfileEdit->setEnabled(!running);
    ChooseButton->setEnabled(!running);
    AdapterList->setEnabled(!running);
}

void TApplyProfileDialog::StartPreview()
{
    if (Running())
        return;
    const std::string path = ProfileEdit->text().toStdString();
    try {
        if (path.empty())
            throw std::runtime_error("Choose the profile to apply");
        Settings = ReadProfile(ReadWholeFile(path));
    } catch (const std::exception& e) {
        // The path and the message both pass through Printable before being shown.
        ShowMessageBox(path.empty() ? e.what() : Printable(path) + ": " + Printable(e.what()), TMsgKind::Error);
        return;
    }
    std::vector<TAdapterLine> chosen;
    for (int i = 0; i < AdapterList->count(); ++i)
        if (AdapterList->item(i)->checkState() == Qt::Checked)
            chosen.push_back(Host.Adapters[static_cast<std::size_t>(i)]);
    Adapters = WorkFor<TApplyAdapter>(chosen, Host.DefaultPage);
    // Previewed drops at once, so Apply stays off while the new preview runs.
    Previewed = false;
    Report->clear();
    // A preview reads every chosen adapter, so its indices are 0 to n-1 into the new Adapters.
    std::vector<std::size_t> all(Adapters.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    StartRun(TStage::Reading, std::move(all));
}

void TApplyProfileDialog::StartApply()
{
    if (Running() || !Previewed)
        return;
    // Only adapters the preview found changes for are written, by their indices into Adapters.
    std::vector<std::size_t> writes = AdaptersToWrite(Adapters);
    if (writes.empty())
        return;
    TBoxExtras extras;
    // No is the default answer, so pressing Enter on the box writes nothing.
    extras.Default = TAnswer::No;
    extras.Informative = "Each is read back and checked; its state before is kept as a version of its entry.";
    if (ShowMessageBox("Write these changes to " + Counted(writes.size(), "adapter") + "?", TMsgKind::Confirmation,
                       extras)
        != TAnswer::Yes)
        return;
    StartRun(TStage::Writing, std::move(writes));
}

void TApplyProfileDialog::StartRun(TStage stage, std::vector<std::size_t> chosen)
{
    Stage = stage;
    // Chosen counts this run's adapters and is the bar's maximum; an Apply may cover, say, 3 of 10
    // previewed adapters.
    Chosen = chosen.size();
    Finished = 0;
    UnderWay.clear();
    // The flag is cleared before the worker starts, so a Cancel from an earlier run does not stop
    // this one.
    StopWanted = false;
    Progress->setRange(0, static_cast<int>(Chosen));
    Progress->setValue(0);
    if (Host.RunStarting)
        Host.RunStarting();
    // The worker has its own copy of the adapters; each one's state comes
    // back to the dialog's thread as it ends, before the run's end does.
    Worker = std::thread([this, stage, chosen = std::move(chosen), work = Adapters, settings = Settings,
                          host = Host]() mutable {
        const auto failure = [](const std::string& step, const DeviceError& e) {
            return step + ": " + Printable(e.what());
        };
        const auto step = [&](TDeviceHttp& http, TApplyAdapter& adapter) {
            // The login is given per step and taken away afterwards, so the http object holds it
            // only while this adapter is worked on.
            http.Credentials = host.Login;
            if (stage == TStage::Reading)
                ReadForApply(http, adapter, host.Folder, settings, failure);
            else
                WriteForApply(http, adapter, host.Folder, settings, failure, host.ReadBackLimit);
            http.Credentials = nullptr;
        };
        RunApplyStep(
            work, chosen, host.Jobs, step,
            [this](std::size_t index) {
                // Queued calls run on the dialog's thread, so UnderWay, Adapters and the widgets
                // are only ever touched there.
                QMetaObject::invokeMethod(this, [this, index] { AdapterStarted(index); }, Qt::QueuedConnection);
            },
            [this, &work](std::size_t index) {
                // The adapter is captured by value, so the dialog's thread never reads the
                // worker's vector.
                QMetaObject::invokeMethod(this, [this, index, adapter = work[index]] { AdapterDone(index, adapter); },
                                          Qt::QueuedConnection);
            },
            [this] { return StopWanted.load(); });
        QMetaObject::invokeMethod(this, &TApplyProfileDialog::RunEnded, Qt::QueuedConnection);
    });
    ShowProgress();
    UpdateButtons();
}

void TApplyProfileDialog::AdapterStarted(std::size_t index)
{
    UnderWay.insert(index);
    ShowProgress();
}

void TApplyProfileDialog::AdapterDone(std::size_t index, TApplyAdapter adapter)
{
    UnderWay.erase(index);
    ++Finished;
    Progress->setValue(static_cast<int>(Finished));
    // A preview line shows what would change, and a write line shows the outcome held in Line.
    const std::string line = Stage == TStage::Reading ? ApplyPreviewLines(adapter)
                                                      : Printable(adapter.Adapter.Name) + ": " + adapter.Line;
    Report->appendPlainText(ShownText(line));
    if (Host.AdapterEnded)
        Host.AdapterEnded(adapter);
    // The dialog's copy is replaced only after the host has seen the result.
    Adapters[index] = std::move(adapter);
    ShowProgress();
}

void TApplyProfileDialog::ShowProgress()
{
    std::string text = (Stage == TStage::Reading ? "Read " : "Written ") + std::to_string(Finished) + " of "
                       + Counted(Chosen, "adapter");
    if (StopWanted)
        text += "; stopping after the adapters under way";
    for (std::size_t index : UnderWay)
        text += (Stage == TStage::Reading ? "\nReading " : "\nWriting ") + AdapterTitle(Adapters[index].Adapter);
    ProgressLabel->setText(ShownText(text));
}

void TApplyProfileDialog::RunEnded()
{
    // The worker posts RunEnded as its last act, so this join returns promptly and Running turns
    // false.
    Worker.join();
    UnderWay.clear();
    // A stopped run is noted before Previewed is set, so a cancelled preview leaves Apply off.
    const bool stopped = StopWanted;
    // The report in list order, as the command line prints it.
    std::string report, summary;
    if (Stage == TStage::Reading) {
        // A setting no adapter has is named once, first; Apply stays off.
        const std::vector<TMissingSetting> missing = MissingSettings(Adapters);
        for (const auto& setting : missing)
            report += MissingSettingLine(setting) + "\n";
        for (const auto& adapter : Adapters)
            report += ApplyPreviewLines(adapter, MissingNames(missing)) + "\n";
        const TApplyCounts counts = CountApply(Adapters);
        // A cancelled preview left some adapters unread, so it cannot allow Apply either.
        Previewed = !stopped && missing.empty();
        summary = ApplyPreviewSummary(counts, stopped, missing.size());
        if (Previewed && counts.Planned > 0)
            summary += ". Apply writes the changes";
    } else {
        for (const auto& adapter : Adapters)
            report += Printable(adapter.Adapter.Name) + ": "
                      + (adapter.State == TApplyState::Planned ? "not written" : adapter.Line) + "\n";
        summary = ApplySummary(CountApply(Adapters), stopped);
        // After writing, a new preview is needed before another Apply.
        Previewed = false;
    }
    Report->setPlainText(ShownText(report + summary));
    ProgressLabel->setText(ShownText(summary));
    UpdateButtons();
    // This is called after both kinds of run, since a preview keeps entries as well.
    if (Host.EntriesChanged)
        Host.EntriesChanged();
}

void TApplyProfileDialog::CancelRun()
{
    if (!Running())
        return;
    // This only sets the flag; the worker finishes the adapters under way and RunEnded follows.
    StopWanted = true;
    ShowProgress();
}

void TApplyProfileDialog::reject()
{
    // Escape or the window's close button while a run goes on stops the run
    // first; the dialog closes once it ended.
    if (Running()) {
        CancelRun();
        return;
    }
    QDialog::reject();
}
