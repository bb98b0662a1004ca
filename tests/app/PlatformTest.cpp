// The windowing layer: the standard error report, message boxes, the input
// box and the busy cursor, driven through real widgets and key presses.
#include "BoxScript.h"
#include "dialogs/Choosers.h"
#include "config/Sipura.h"
#include "text/Printable.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

namespace {

// A widget whose mouse handler fails with the message it is given.
class TFailingWidget : public QWidget {
public:
    // Text of the exception the press handler throws; the test sets it before each click.
    std::string Message;
    // Counts every press that reached the handler, including those that then threw, so the test
    // can tell a lost click from a swallowed exception.
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        // Counted before the throw, since nothing after the throw runs.
        ++Presses;
        throw std::runtime_error(Message);
    }
};

// Types text key by key, characters beyond ASCII included.
void TypeText(QWidget* widget, const QString& text)
{
    // Each QChar goes out as its own press and release with Key_unknown and the character as the
    // event text, so no keyboard layout is needed. A character outside the basic plane is sent as
    // two separate surrogate halves.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Each case is checked twice: through ErrorReportText directly and through a real click whose
// exception reaches the report. Going by the cases, a period is added only when the last byte
// sorts after '.', and an empty message stays empty.
TEST(ErrorReport, ShowsTheMessageOfAnExceptionFromAnEventHandler)
{
    const struct {
        std::string Message, Shown;
    } cases[] = {
        {"", ""},
        {"Disk full.", "Disk full."},
        {"Stop!", "Stop!"},
        {"Cannot open file x.Sipura", "Cannot open file x.Sipura."},
        {"Missing \"=\"", "Missing \"=\""},  // '"' sorts before '.'
        {"ends in (brackets)", "ends in (brackets)"},
        {"ends in -", "ends in -"},
        {"ends in /", "ends in /."},  // '/' sorts after '.'
        {"Invalid hex digit 7", "Invalid hex digit 7."},
        {"caf\xE9", "caf\xE9."},  // bytes above 0x7F sort after '.'
    };
    // The window must be exposed before QTest can deliver mouse clicks to it.
    TFailingWidget widget;
    widget.resize(50, 50);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    // While this lives, boxes are recorded instead of shown, so the clicks below return without
    // anyone closing a box.
    TBoxScript boxes;
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorReportText(c.Message), c.Shown);
        widget.Message = c.Message;
        // The handler throws; the report is recorded and the loop goes on to the next case.
        QTest::mouseClick(&widget, Qt::LeftButton);
    }
    // One box per case, so even the empty message produces a report.
    ASSERT_EQ(boxes.Boxes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(boxes.Boxes[i].Kind, TMsgKind::Error);
        EXPECT_EQ(boxes.Boxes[i].Title, "Dovrani");
        // The recorded text is the printable form of the expected message, with line breaks kept.
        EXPECT_EQ(boxes.Boxes[i].Text, Printable(cases[i].Shown, TLineBreaks::Keep));
    }
    // Every click reached the handler, even after earlier clicks threw.
    EXPECT_EQ(widget.Presses, static_cast<int>(std::size(cases)));

    // The application goes on: its event loop still runs events.
    bool ran = false;
    // A nested loop with a zero-delay timer shows that events still dispatch after the handlers
    // threw. If dispatch had stopped, the lambda would never set ran.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        ran = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(ran);
}

// No TBoxScript here, so the real box appears and OnNextModal inspects it.
TEST(ErrorReport, IsAModalBoxWithTheApplicationTitleAndOneOk)
{
    TFailingWidget widget;
    widget.Message = "Unable to write to /x/Dovrani.ini";
    widget.resize(50, 50);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    bool shown = false;
    // Pressing Return closes the box, which lets the blocked click return.
    OnNextModal([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        shown = true;
        EXPECT_EQ(box->windowTitle(), "Dovrani");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        // The period is added because the message ends in 'i', which sorts after '.'.
        EXPECT_EQ(box->text(), "Unable to write to /x/Dovrani.ini.");
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->text(), "OK");
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_TRUE(shown);
    // No modal window is left open once OK is pressed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Reports() lists only errors from handlers; the second handler throws nothing and adds nothing.
TEST(ErrorReport, ReachesHandlersRunOutsideTheEventLoop)
{
    TBoxScript boxes;
    RunHandler([] { throw std::runtime_error("Cannot create file x.Sipura"); });
    RunHandler([] {});
    EXPECT_EQ(boxes.Reports(), std::vector<std::string>{"Cannot create file x.Sipura."});
}

// The real boxes: title, icon, buttons and what each way of closing answers.
TEST(MessageBox, KindsAndAnswers)
{
    // CloseButton closes the window without pressing a button and answers None. SecondButton
    // presses whichever button is not the default.
    enum class TClose { Enter, Escape, CloseButton, SecondButton };
    const struct {
        TMsgKind Kind;
        QString Title;
        QMessageBox::Icon Icon;
        QStringList Buttons;
        TClose Close;
        TAnswer Answer;
    } cases[] = {
        {TMsgKind::Confirmation, "Confirm", QMessageBox::Question, {"&Yes", "&No"}, TClose::Enter, TAnswer::Yes},
        {TMsgKind::Confirmation, "Confirm", QMessageBox::Question, {"&Yes", "&No"}, TClose::Escape, TAnswer::No},
        {TMsgKind::Confirmation, "Confirm", QMessageBox::Question, {"&Yes", "&No"}, TClose::SecondButton, TAnswer::No},
        {TMsgKind::Confirmation, "Confirm", QMessageBox::Question, {"&Yes", "&No"}, TClose::CloseButton, TAnswer::None},
        {TMsgKind::Warning, "Warning", QMessageBox::Warning, {"&Yes", "&No"}, TClose::Enter, TAnswer::Yes},
        {TMsgKind::Warning, "Warning", QMessageBox::Warning, {"&Yes", "&No"}, TClose::Escape, TAnswer::No},
        {TMsgKind::Warning, "Warning", QMessageBox::Warning, {"&Yes", "&No"}, TClose::CloseButton, TAnswer::None},
        {TMsgKind::Error, "Error", QMessageBox::Critical, {"OK"}, TClose::Enter, TAnswer::Ok},
        {TMsgKind::Error, "Error", QMessageBox::Critical, {"OK"}, TClose::Escape, TAnswer::Ok},
        {TMsgKind::Error, "Error", QMessageBox::Critical, {"OK"}, TClose::CloseButton, TAnswer::None},
        {TMsgKind::Notice, "Warning", QMessageBox::Warning, {"OK"}, TClose::Enter, TAnswer::Ok},
        {TMsgKind::Notice, "Warning", QMessageBox::Warning, {"OK"}, TClose::Escape, TAnswer::Ok},
    };
    for (const auto& c : cases) {
        // Registered anew for each case, before ShowMessageBox blocks.
        OnNextModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // Anything other than a box is closed so that ShowMessageBox returns instead of
            // waiting forever. The failure is still recorded.
            if (box == nullptr) {
                ADD_FAILURE() << "not a message box";
                window->close();
                return;
            }
            EXPECT_EQ(box->windowTitle(), c.Title);
            EXPECT_EQ(box->icon(), c.Icon);
            // The UTF-8 bytes of the text reach the box decoded, not escaped as \xNN.
            EXPECT_EQ(box->text(), QString::fromUtf8("Are you sure you want to delete your caf\xC3\xA9 configuration"));
            QStringList buttons;
            for (const QAbstractButton* button : box->buttons())
                buttons << button->text();
            buttons.sort();  // the platform decides the order on screen
            QStringList expected = c.Buttons;
            expected.sort();
            EXPECT_EQ(buttons, expected);
            // The first listed button is the default, so Enter answers Yes on two-button boxes and
            // OK on the rest.
            EXPECT_EQ(box->defaultButton()->text(), c.Buttons[0]);
            switch (c.Close) {
            case TClose::Enter: QTest::keyClick(box, Qt::Key_Return); break;
            case TClose::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
            case TClose::CloseButton: box->close(); break;
            // The bool index picks the non-default button whatever the order on screen. For [&Yes,
            // &No] the comparison is true, giving index 1 (&No); for [&No, &Yes] it gives index 0
            // (&No).
            case TClose::SecondButton: box->buttons()[box->buttons()[0]->text() == c.Buttons[0]]->click(); break;
            }
        });
        // On failure, the title and the number of the close method name the case.
        EXPECT_EQ(ShowMessageBox("Are you sure you want to delete your caf\xC3\xA9 configuration", c.Kind), c.Answer)
            << c.Title.toStdString() << " " << static_cast<int>(c.Close);
    }
}

// Entry names can look like markup; a box shows them as they are.
TEST(MessageBox, ShowsItsTextAsPlainText)
{
    // The tags and the entity must reach the label literally, not be rendered or unescaped.
    const std::string text = "Are you sure you want to delete your <b>x</b> a&lt;b configuration";
    OnNextModal([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        // The label is looked up by that object name; its format must be plain text so the markup
        // is not interpreted.
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text().toStdString(), text);
        box->close();
    });
    ShowMessageBox(text, TMsgKind::Warning);
}

// An adapter's or a file's bytes in a box: controls and what is no UTF-8
// shown as \xNN, the box's own line breaks kept.
TEST(MessageBox, ShowsControlBytesAndBrokenUtf8AsText)
{
    // The literal is split before "2J" because a hex escape keeps consuming hex digits; without
    // the split, \x9b2 would be read as one escape. The pair \xc2\x9b is escaped byte by byte,
    // just like the lone \x9b.
    const std::string text = "Cannot open file caf\xE9.Sipura \x1b]0;x\x07\nsize \xc2\x9b" "2J\x9b";
    const QString shown = QString::fromUtf8("Cannot open file caf\\xe9.Sipura \\x1b]0;x\\x07\nsize \\xc2\\x9b2J\\x9b");
    OnNextModal([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), shown);
        // The informative text from TBoxExtras goes through the same conversion as the main text,
        // and its newline is kept as well.
        EXPECT_EQ(box->informativeText(), shown);
        box->close();
    });
    ShowMessageBox(text, TMsgKind::Error, TBoxExtras{text});
}

TEST(InputBox, ReturnsTheTextExactlyAsTypedOrNothing)
{
    // 300 characters, more than the 255 the cases expect back, so truncation is exercised.
    const std::string longName(300, 'n');
    const struct {
        QString Typed;
        int Key;
        std::optional<std::string> Result;
    } cases[] = {
        {"  My  Home  ", Qt::Key_Return, "  My  Home  "},
        {"", Qt::Key_Return, ""},
        {QString::fromUtf8("Caf\xC3\xA9;1"), Qt::Key_Return, "Caf\xC3\xA9;1"},
        {QString::fromStdString(longName), Qt::Key_Return, std::string(255, 'n')},
        {"Home", Qt::Key_Escape, std::nullopt},
        {"Home", 0, std::nullopt},  // the close button
    };
    for (const auto& c : cases) {
        OnNextModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Enter the name for this configuration");
            // Room for the whole title, in a bold title font, beside the
            // title bar's three buttons.
            QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
            titleFont.setBold(true);
            // The dialog must be at least the bold title's advance plus 96 pixels. For a 300-pixel
            // title that means at least 396 pixels.
            EXPECT_GE(dialog->width(), QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + 3 * 32);
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            // The third InputBox argument is "", so the edit starts empty; it must hold focus for
            // typing to land there.
            EXPECT_EQ(edit->text(), "");
            EXPECT_EQ(dialog->focusWidget(), edit);
            QStringList labels;
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                labels << label->text();
            EXPECT_TRUE(labels.contains("Name"));
            // Keys go straight to the edit, and Return or Escape follow on the edit too.
            TypeText(edit, c.Typed);
            if (c.Key != 0)
                QTest::keyClick(edit, static_cast<Qt::Key>(c.Key));
            else
                dialog->close();
        });
        // A failing case is named by what was typed.
        EXPECT_EQ(InputBox("Enter the name for this configuration", "Name", ""), c.Result) << c.Typed.toStdString();
    }
}

TEST(BusyCursor, HourglassIsRestoredOnEveryPathAndBoxesShowTheArrow)
{
    // Precondition: no override cursor is left over from earlier tests.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        TBusyCursor busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // BlankCursor is never expected, so the check below fails if the callback never ran.
        Qt::CursorShape inBox = Qt::BlankCursor;
        OnNextModal([&](QWidget* box) {
            // While a box is open the override cursor is the arrow; afterwards the hourglass is
            // back.
            inBox = QGuiApplication::overrideCursor()->shape();
            QTest::keyClick(box, Qt::Key_Return);
        });
        ShowMessageBox("Unable to get configuration from Sipura", TMsgKind::Error);
        EXPECT_EQ(inBox, Qt::ArrowCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Leaving the scope removes the override cursor entirely, not just the hourglass shape.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The exception unwinds the scope, and the destructor still restores the cursor.
    EXPECT_THROW(
        {
            TBusyCursor busy;
            throw std::runtime_error("Cannot open file x.Sipura");
        },
        std::runtime_error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BoxScript, RecordsBoxesAndAnswersInPlaceOfTheUser)
{
    TBoxScript script;
    // Answers are taken in order by the boxes that ask a question; the Error box below still gets
    // Ok. Names feed InputBox in order, and nullopt stands for a cancelled input.
    script.Answers = {TAnswer::Yes, TAnswer::No};
    script.Names = {std::string("New"), std::nullopt};
    {
        TBusyCursor busy;
        EXPECT_EQ(ShowMessageBox("first", TMsgKind::Confirmation), TAnswer::Yes);
        // With the script recording the box, the hourglass stays in place around it.
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(ShowMessageBox("second", TMsgKind::Warning), TAnswer::No);
    EXPECT_EQ(ShowMessageBox("third", TMsgKind::Error), TAnswer::Ok);
    EXPECT_EQ(InputBox("Enter the name for this configuration", "Name", ""), "New");
    EXPECT_EQ(InputBox("Enter the name for this configuration", "Name", ""), std::nullopt);

    // Input requests are recorded in Inputs, apart from the three message boxes.
    ASSERT_EQ(script.Boxes.size(), 3u);
    EXPECT_EQ(script.Boxes[0].Title, "Confirm");
    EXPECT_EQ(script.Boxes[1].Title, "Warning");
    EXPECT_EQ(script.Boxes[2].Title, "Error");
    EXPECT_EQ(script.Boxes[2].Text, "third");
    // Error boxes shown on purpose are not reports; only handler exceptions are.
    EXPECT_TRUE(script.Reports().empty());
    ASSERT_EQ(script.Inputs.size(), 2u);
    EXPECT_EQ(script.Inputs[0].Label, "Name");
}

// Writing past the file-size limit (ulimit -f) ends the process with
// SIGXFSZ unless the process is set up as the program sets itself up: then
// the save fails as a write error, the entry keeps its content and nothing
// is left beside it. Each case runs in a child process with a small limit
// and SIGXFSZ at its default.
TEST(ProcessSetUp, FileSizeLimitFailsTheSaveInsteadOfEndingTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();
    const std::string entry = (folder / "Home.Sipura").string();
    // A thousand lines of a long value make the saved file far larger than the 1000-byte limit set
    // below.
    TSipura large;
    for (int i = 0; i < 1000; ++i)
        large.Values.Add(std::to_string(i)).Value = "a fairly long value to fill the file";

    const struct {
        bool SetUp;
        bool Killed;     // by SIGXFSZ
        int LeftBeside;  // files beside the entry afterwards
    } cases[] = {{true, false, 0}, {false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SetUp ? "set up" : "not set up");
        // Each case starts from a fresh folder, so files left by one case are not counted in the
        // next.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        WriteFile(entry, "46=old\r\n");
        // Forked so the signal in the unprotected case ends only the child, not the test runner.
        const pid_t child = ::fork();
        if (child == 0) {
            // Reset to the default first, so only SetUpProcess decides how the signal is handled.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered; the hard limit stays as read.
            limit.rlim_cur = 1000;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            if (c.SetUp)
                SetUpProcess();
            try {
                // Exit codes: 0 means the expected write error, 1 another error, 2 a save that did
                // not fail. _exit skips the test runner's exit handlers in the child.
                large.SaveToFile(entry);
            } catch (const std::runtime_error& e) {
                ::_exit(std::string(e.what()) == "Stream write error: File too large" ? 0 : 1);
            }
            ::_exit(2);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.Killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        // In both cases the entry still holds its old content.
        EXPECT_EQ(ReadFile(entry), "46=old\r\n");
        // The count covers the entry plus whatever was left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1 + c.LeftBeside);
    }
}

}  // namespace

// The list dialog as shown: the rows under their columns, the first action
// the default, actions only with a row, Close and a double click.
namespace {

// Two rows and two actions: Restore is action 0 and Compare is action 1.
TListRequest Versions()
{
    TListRequest request;
    request.Title = "Versions of Home";
    request.Columns = {"Kept", "Settings changed"};
    request.Rows = {{"2026-12-15 08:00:00", "1"}, {"2026-12-15 07:00:00", "3"}};
    request.Actions = {"&Restore", "&Compare"};
    return request;
}

// Matches the full text, & marker included. When nothing matches, it records a failure and returns
// nullptr.
QPushButton* Button(QWidget* window, const QString& text)
{
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

TEST(ListDialog, ActsOnTheChosenRowOrCloses)
{
    TListAnswer answer;
    OnNextModal([](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Versions of Home");
        auto* list = window->findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->headerItem()->text(1), "Settings changed");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "3");
        // The first row is current when the dialog opens.
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        EXPECT_TRUE(Button(window, "&Restore")->isDefault());
        list->setCurrentItem(list->topLevelItem(1));
        // With the second row chosen, Compare answers Action 1 and Row 1.
        Button(window, "&Compare")->click();
    });
    answer = ShowListDialog(Versions());
    EXPECT_EQ(answer.Action, 1);
    EXPECT_EQ(answer.Row, 1);

    // Escape answers Action -1; Row is not checked then.
    OnNextModal([](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    answer = ShowListDialog(Versions());
    EXPECT_EQ(answer.Action, -1);

    OnNextModal([](QWidget* window) {
        auto* list = window->findChild<QTreeWidget*>();
        // Emitting the signal directly acts as the first action on the double-clicked row.
        emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    });
    answer = ShowListDialog(Versions());
    EXPECT_EQ(answer.Action, 0);
    EXPECT_EQ(answer.Row, 1);

    // No rows: nothing to act on.
    OnNextModal([](QWidget* window) {
        // With no rows the first action is disabled, and only Close remains to answer -1.
        EXPECT_FALSE(Button(window, "&Restore")->isEnabled());
        Button(window, "Close")->click();
    });
    TListRequest empty = Versions();
    empty.Rows.clear();
    answer = ShowListDialog(empty);
    EXPECT_EQ(answer.Action, -1);
}

}  // namespace
