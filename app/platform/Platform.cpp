/*
 * Carries the application's dialogs, error reporting, cursors and process setup over from
 * std::string to Qt. Text is converted through the local 8-bit encoding, and bytes that may come
 * from a device or a file are made printable first. Message, input and file requests go to an
 * answerer function instead of a real dialog whenever one has been set. Exceptions thrown by
 * handlers or event delivery end in an error box rather than unwinding through Qt. SIGTERM and
 * SIGHUP reach the event loop through a socket pair and end it through quit.
 */
#include "platform/Platform.h"

#include "text/Printable.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <utility>

namespace {

// While set, RunBox hands every message box to this function instead of showing one. InputBox and
// ChooseFile use the two below in the same way.
TBoxAnswerer BoxAnswerer;

// Room a title bar takes beside its text: the window icon and the three
// window buttons, with their spacing.
constexpr int TitleBarRoom = 160;
TInputAnswerer InputAnswerer;
TFileAnswerer FileAnswerer;

// Both conversions use the locale's 8-bit encoding, so bytes it cannot represent may not survive a
// round trip.
QString ToQt(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// QMessageBox answers a click on the window's close button with its escape
// button; here that counts as no answer at all.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool Closed = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // A close with no button clicked means the window's close button was used. RunBox then
        // reports no answer instead of the escape button QMessageBox would report.
        if (clickedButton() == nullptr)
            Closed = true;
        QMessageBox::closeEvent(event);
    }
};

// Turns one request into a QMessageBox or an answerer call and maps the button clicked back to a
// TAnswer. The Cancel button and the window's close button both give None.
TAnswer RunBox(TMsgKind kind, const std::string& rawTitle, const std::string& rawText,
               const TBoxExtras& rawExtras = {})
{
    // Names, values and messages can hold an adapter's or a file's bytes:
    // shown as text, the box's own line breaks kept.
    const std::string title = Printable(rawTitle);
    const std::string text = Printable(rawText, TLineBreaks::Keep);
    TBoxExtras extras = rawExtras;
    extras.Informative = Printable(rawExtras.Informative, TLineBreaks::Keep);
    if (BoxAnswerer) {
        TArrowCursor arrow;
        return BoxAnswerer(TBoxRequest{kind, title, text, extras});
    }

    TMessageBox box;
    QPushButton* alternative = nullptr;
    box.setWindowTitle(ToQt(title));
    // Entry and file names are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQt(text));
    // Error and Notice boxes have only OK, so Enter and Escape both answer Ok.
    if (kind == TMsgKind::Error || kind == TMsgKind::Notice) {
        box.setIcon(kind == TMsgKind::Error ? QMessageBox::Critical : QMessageBox::Warning);
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        ok->setText("OK");
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    } else {
        box.setIcon(kind == TMsgKind::Confirmation ? QMessageBox::Question : QMessageBox::Warning);
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        yes->setText(extras.YesTitle.empty() ? QString("&Yes") : ToQt(Printable(extras.YesTitle)));
        no->setText(extras.NoTitle.empty() ? QString("&No") : ToQt(Printable(extras.NoTitle)));
        // Yes is the default unless extras ask for No. When there is a Cancel button, Escape moves
        // from No to Cancel, and a None default then makes Cancel the default too.
        box.setDefaultButton(extras.Default == TAnswer::No ? no : yes);
        box.setEscapeButton(no);
        if (extras.WithCancel) {
            QPushButton* cancel = box.addButton(QMessageBox::Cancel);
            cancel->setText("Cancel");
            box.setEscapeButton(cancel);
            if (extras.Default == TAnswer::None)
                box.setDefaultButton(cancel);
        }
        if (!extras.Alternative.empty())
            alternative = box.addButton(ToQt(extras.Alternative), QMessageBox::AcceptRole);
    }
    if (extras.ShowDetails) {
        // A button of the box closes it; this one only opens the details.
        QPushButton* details = box.addButton("Show &details", QMessageBox::ActionRole);  // Alt+D
        // Dropping every connection of the button also drops the box's own, which would close the
        // box on a click.
        details->disconnect();
        QObject::connect(details, &QPushButton::clicked, &box, [&extras] { RunHandler(extras.ShowDetails); });
    }
    if (!extras.Informative.empty()) {
        box.setInformativeText(ToQt(extras.Informative));
        // The informative label is found by Qt's internal object name. If it is not found, its
        // text format is left as it is.
        if (auto* below = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
            below->setTextFormat(Qt::PlainText);
    }

    // While a busy cursor is set, the box is shown with an arrow instead.
    TArrowCursor arrow;
    box.exec();
    if (box.Closed)
        return TAnswer::None;
    if (alternative && box.clickedButton() == alternative)
        return TAnswer::Alternative;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return TAnswer::Ok;
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    default: return TAnswer::None;
    }
}

// Shows the exception being handled in the standard error report.
void ReportCurrentException()
{
    // A bare throw rethrows the exception being handled, so this may be called only from inside a
    // catch block.
    try {
        throw;
    } catch (const std::exception& error) {
        ShowErrorReport(error.what());
    } catch (...) {
        ShowErrorReport("Unknown error");
    }
}

const char* KindTitle(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Confirmation: return "Confirm";
    case TMsgKind::Warning:
    case TMsgKind::Notice: return "Warning";
    case TMsgKind::Error: break;
    }
    return "Error";
}

}  // namespace

std::string UneditedInput(const std::string& value)
{
    // The value comes back as an edit field would return it unchanged; bytes the locale cannot
    // encode come back altered.
    return FromQt(ToQt(value));
}

TAnswer ShowMessageBox(const std::string& text, TMsgKind kind)
{
    return RunBox(kind, KindTitle(kind), text);
}

TAnswer ShowMessageBox(const std::string& text, TMsgKind kind, const TBoxExtras& extras)
{
    return RunBox(kind, KindTitle(kind), text, extras);
}

std::optional<std::string> InputBox(const std::string& title, const std::string& label,
                                    const std::string& value)
{
    return InputBox(title, label, value, {});
}

std::optional<std::string> InputBox(const std::string& title, const std::string& label,
                                    const std::string& value, const TInputCheck& check)
{
    if (InputAnswerer) {
        TArrowCursor arrow;
        TInputRequest request{title, label, value, {}};
        // While the check refuses, the answerer is asked again with the reason and its last text.
        // For example, if "a" is refused with "too short", the next request carries Refused "too
        // short" and Value "a". A cancel, or a missing check, returns at once.
        for (;;) {
            auto answer = InputAnswerer(request);
            if (!answer || !check)
                return answer;
            request.Refused = check(*answer);
            if (request.Refused.empty())
                return answer;
            request.Value = *answer;
        }
    }

    QDialog dialog;
    dialog.setWindowTitle(ToQt(title));
    // Widgets made with new become the dialog's children through the layout, so they are deleted
    // with it.
    auto* prompt = new QLabel(ToQt(label));
    prompt->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(ToQt(value));
    edit->setMaxLength(255);
    edit->setMinimumWidth(240);
    auto* refused = new QLabel;  // why the text can't be taken
    refused->setTextFormat(Qt::PlainText);
    refused->setObjectName("refused");
    refused->hide();
    // Wide enough for the whole title beside the title bar's icon and
    // buttons, in the bold face window managers use for titles.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    dialog.setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(ToQt(title)) + TitleBarRoom);
    prompt->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    // OK closes the dialog only when the check accepts the text. Otherwise the reason is shown
    // under the field and focus goes back to it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::string why = check ? check(FromQt(edit->text())) : std::string();
        if (why.empty()) {
            dialog.accept();
            return;
        }
        refused->setText(ToQt(why));
        refused->show();
        edit->setFocus();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(refused);
    layout->addWidget(buttons);
    edit->setFocus();

    TArrowCursor arrow;
    // Cancel, Escape and the close button all reject the dialog and give no value.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FromQt(edit->text());
}

QString ShownText(const std::string& bytes)
{
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text = QString::fromLocal8Bit(raw);
    // The bytes are shown in the local encoding only when that encoding gives them back unchanged;
    // otherwise Latin-1 maps each byte to one character. Under UTF-8, a lone 0xE9 byte decodes to
    // a replacement character that does not encode back to it, so it is shown as é.
    if (text.toLocal8Bit() == raw)
        return text;
    return QString::fromLatin1(raw);
}

QFont FormFont(int pixelSize)
{
    QFont font("MS Sans Serif");
    // The style hint lets Qt fall back to some sans-serif face when the named family is missing.
    // The size is in pixels rather than points.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

std::string ApplicationTitle()
{
    return FromQt(QCoreApplication::applicationName());
}

std::string ErrorReportText(const std::string& message)
{
    // A full stop is added unless the message is empty or ends in a byte no greater than '.'. So
    // "Cannot open file" becomes "Cannot open file.", while "Saved." and "Out of range (5)" stay
    // as they are.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + ".";
}

void ShowErrorReport(const std::string& message)
{
    RunBox(TMsgKind::Error, ApplicationTitle(), ErrorReportText(message));
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        // Any exception from the handler ends in an error box and does not reach the caller.
        handler();
    } catch (...) {
        ReportCurrentException();
    }
}

void SetUpProcess()
{
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// The end of a pair of sockets a signal handler writes to: the only thing a
// handler may do safely. The event loop hears it on the other end.
int SignalWriteEnd = -1;

void EndOfSessionSignal(int)
{
    // write is async-signal-safe and its result is not checked. The handler is installed only
    // after socketpair succeeded, so SignalWriteEnd is a real socket by then.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(SignalWriteEnd, &byte, 1);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("Dovrani");
    // The end of the session (SIGTERM, a hang-up) ends the event loop as
    // Exit does, so that the windows close and the settings are written.
    int ends[2];
    // SOCK_CLOEXEC keeps both ends from leaking into child processes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
        SignalWriteEnd = ends[0];
        auto* notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [notifier] {
            char byte;
            // The byte is read so the notifier does not fire again for the same signal.
            [[maybe_unused]] const auto read = ::read(static_cast<int>(notifier->socket()), &byte, 1);
            quit();
        });
        struct sigaction action {};
        action.sa_handler = EndOfSessionSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal carry on instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGHUP, &action, nullptr);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Exceptions must not unwind through Qt's event loop: this is the one
    // place every event passes on its way to a handler.
    try {
        // If a handler throws, the exception is reported and the event counts as not handled.
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
    }
    return false;
}

// The arrow is pushed only when an override cursor is already set, for example by TBusyCursor.
// Override cursors stack, so the destructor's restore brings that cursor back.
TArrowCursor::TArrowCursor() : Active(QGuiApplication::overrideCursor() != nullptr)
{
    if (Active)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

TArrowCursor::~TArrowCursor()
{
    if (Active)
        QGuiApplication::restoreOverrideCursor();
}

TBusyCursor::TBusyCursor()
{
    // Each TBusyCursor pushes one wait cursor and its destructor pops it, so they can nest.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void SetBoxAnswerer(TBoxAnswerer answerer)
{
    BoxAnswerer = std::move(answerer);
}

std::optional<std::string> ChooseFile(const TFileRequest& request)
{
    if (FileAnswerer) {
        TArrowCursor arrow;
        return FileAnswerer(request);
    }
    TArrowCursor arrow;
    const QString filter = "Provisioning profiles (*.xml);;All files (*)";
    // The title names an entry, whose name can hold any bytes.
    const QString title = ToQt(Printable(request.Title));
    // decodeName and encodeName convert between file-system bytes and QString, so a chosen path
    // comes back as the bytes the system uses.
    const QString suggested = QFile::decodeName(request.Suggested.c_str());
    QString chosen;
    switch (request.Mode) {
    case TFileMode::Save: chosen = QFileDialog::getSaveFileName(nullptr, title, suggested, filter); break;
    case TFileMode::Open: chosen = QFileDialog::getOpenFileName(nullptr, title, suggested, filter); break;
    case TFileMode::Folder: chosen = QFileDialog::getExistingDirectory(nullptr, title, suggested); break;
    }
    // A cancelled dialog returns an empty string, which is reported as no choice.
    if (chosen.isEmpty())
        return std::nullopt;
    return QFile::encodeName(chosen).toStdString();
}

void SetFileAnswerer(TFileAnswerer answerer)
{
    FileAnswerer = std::move(answerer);
}

void SetInputAnswerer(TInputAnswerer answerer)
{
    InputAnswerer = std::move(answerer);
}

