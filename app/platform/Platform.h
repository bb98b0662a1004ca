// What the windows need of Qt, gathered once: the application with its
// standard error report, message boxes, the input box and the busy cursor.
//
// Texts cross this module as 8-bit strings and are shown with
// QString::fromLocal8Bit. Tests replace the real dialogs by answerers.
#pragma once

#include <QApplication>
#include <QFont>

#include <functional>
#include <optional>
#include <string>

// The kinds of message box: title, icon and buttons come with the kind.
//   Confirmation: "Confirm", question mark, "&Yes" (Enter) and "&No" (Escape)
//   Warning:      "Warning", exclamation mark, the same buttons
//   Error:        "Error", stop sign, one "OK" (Enter and Escape)
//   Notice:       "Warning", exclamation mark, one "OK" (Enter and Escape)
enum class TMsgKind { Confirmation, Warning, Error, Notice };

// The button that ended a box; None when the box was closed by its window's
// close button, which counts as neither Yes nor OK.
enum class TAnswer { None, Ok, Yes, No, Alternative };

// Shows a modal message box centred on the screen and returns the answer.
TAnswer ShowMessageBox(const std::string& text, TMsgKind kind);

// What a box may show besides its text: lines beneath it, a question's
// default answer (Yes or No), a "Show details" button that runs
// ShowDetails while the box stays open (Alt+D from the keyboard), and a
// question's third answer beside Yes and No, titled Alternative, which ends
// the box with TAnswer::Alternative.
struct TBoxExtras {
    std::string Informative;
    TAnswer Default = TAnswer::Yes;
    std::function<void()> ShowDetails;
    std::string Alternative;
    // A choice between two things rather than a yes or no: Yes and No are
    // titled these, and a Cancel button (Escape) ends the box with
    // TAnswer::None; Default None makes Cancel the default.
    std::string YesTitle;
    std::string NoTitle;
    bool WithCancel = false;
};

TAnswer ShowMessageBox(const std::string& text, TMsgKind kind, const TBoxExtras& extras);

// Shows the one-line input box: OK returns the text exactly as typed (the
// empty text included, at most 255 characters); Cancel, Escape or closing
// the box return nothing.
std::optional<std::string> InputBox(const std::string& title, const std::string& label,
                                    const std::string& value);

// The file chooser: Open picks an existing file, Save names a file to write
// (asking before one is replaced), Folder picks an existing folder; the
// chosen path, or nothing when cancelled. Suggested is the name first
// offered.
enum class TFileMode { Open, Save, Folder };
struct TFileRequest {
    TFileMode Mode;
    std::string Title;
    std::string Suggested;
};
std::optional<std::string> ChooseFile(const TFileRequest& request);

// Why a text can't be taken (empty when it can): the input box stays open
// and shows the reason until the text can be taken or the box is cancelled.
using TInputCheck = std::function<std::string(const std::string&)>;

std::optional<std::string> InputBox(const std::string& title, const std::string& label,
                                    const std::string& value, const TInputCheck& check);

// What OK in the input box gives back when it was given `value` and the
// text was not edited: `value` itself where the local encoding holds it,
// else the bytes of the text the box showed in its place.
std::string UneditedInput(const std::string& value);

// Device and entry bytes as shown on screen: as text in the local 8-bit
// encoding where that gives the same bytes back, otherwise one character
// per byte (Latin-1), so no byte is ever lost or merged with another.
QString ShownText(const std::string& bytes);

// The form font: "MS Sans Serif" at the given pixel height, or the
// platform's sans font where that face is missing.
QFont FormFont(int pixelSize);

// The application's title, used by the standard error report: "Dovrani".
std::string ApplicationTitle();

// The text the standard error report shows for a message: a full stop is
// added unless the message is empty or its last byte sorts at or before ".".
std::string ErrorReportText(const std::string& message);

// The standard error report: a modal box titled with the application's title,
// with a stop sign, one "OK" and ErrorReportText(message).
void ShowErrorReport(const std::string& message);

// Runs one event handler; an exception escaping it ends the handler and
// reaches the standard error report.
void RunHandler(const std::function<void()>& handler);

// What the program sets up for its whole process before anything else: a
// write past the file-size limit (ulimit -f) fails as a write error, which
// the file's writer reports and cleans up after, instead of ending the
// program on the spot with SIGXFSZ.
void SetUpProcess();

// The application: every event passes through notify, where an exception
// escaping an event handler is caught and shown in the standard error report
// before the event loop goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The hourglass for the life of the object; the cursor in force before is
// restored on every path out of the scope.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The normal arrow for the life of the object where the hourglass is up: a
// modal box or chooser shows it, and the hourglass comes back after.
class TArrowCursor {
public:
    TArrowCursor();
    ~TArrowCursor();
    TArrowCursor(const TArrowCursor&) = delete;
    TArrowCursor& operator=(const TArrowCursor&) = delete;

private:
    bool Active;
};

// Test hooks. While an answerer is set, a box or input box is not shown: the
// answerer is called with what the box would show and its answer is returned
// as the user's. The standard error report arrives as a box of kind Error
// titled with the application's title (its answer is not used). Setting an
// empty function brings the real dialogs back.
struct TBoxRequest {
    TMsgKind Kind;
    std::string Title;
    std::string Text;
    TBoxExtras Extras = {};
};

struct TInputRequest {
    std::string Title;
    std::string Label;
    std::string Value;
    std::string Refused;  // why the text answered last was not taken; empty at first
};

using TBoxAnswerer = std::function<TAnswer(const TBoxRequest&)>;
using TInputAnswerer = std::function<std::optional<std::string>(const TInputRequest&)>;

void SetBoxAnswerer(TBoxAnswerer answerer);
void SetInputAnswerer(TInputAnswerer answerer);
using TFileAnswerer = std::function<std::optional<std::string>(const TFileRequest&)>;
void SetFileAnswerer(TFileAnswerer answerer);
