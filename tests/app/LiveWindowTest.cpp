// The window stays alive while an entry command talks to a slow adapter: it
// keeps painting, takes no new gesture, and Escape or the "Cancel" beside the
// status text ends the exchange as a failed one ends, without the error box.
// The adapter is the device simulator run as a process, answering late.
#include "BoxScript.h"
#include "ScriptedPeer.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"

#include "platform/ExchangeRunner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// Long enough that a command not cancelled ends with the adapter's answer,
// which the checks below would see.
const std::string SlowAnswer = "20000";

const std::string OldEntry = "7=old+value\r\n";

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

class LiveWindow : public WindowFixture {
protected:
    // What was seen while the exchange ran, sampled by a timer.
    struct TSeen {
        int Ticks = 0;
        int PaintsWhileRunning = 0;
        bool DragStarted = false;
        bool CancelShown = false;
        std::string Status;
    };

    // Runs `command` against a simulator that answers late; meanwhile asks
    // for repaints, tries a gesture, and then ends the exchange with `end`.
    TSeen RunSlowCommand(const std::function<void()>& command, const std::function<void()>& end)
    {
        TPaintCounter counter;
        Form->StatusLabel->installEventFilter(&counter);
        TSeen seen;
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!Form->Exchanges->IsRunning())
                return;
            ++seen.Ticks;
            Form->StatusLabel->update();
            if (seen.Ticks == 3) {
                seen.Status = Form->StatusText();
                seen.CancelShown = Form->Exchanges->CancelButton->isVisible();
                // Over an entry, a press would start a drag of it.
                QWidget* rows = Form->EntryList->viewport();
                const QPoint at = Form->EntryList->visualItemRect(Form->EntryList->item(0)).center();
                QMouseEvent move(QEvent::MouseMove, at, rows->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(rows, &move);
                QMouseEvent press(QEvent::MouseButtonPress, at, rows->mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(rows, &press);
                seen.DragStarted = Form->Dragging;
            }
            if (seen.Ticks == 8) {
                seen.PaintsWhileRunning = counter.Paints;
                end();
            }
        });
        ticker.start();
        RunHandler(command);
        Form->StatusLabel->removeEventFilter(&counter);
        return seen;
    }

    void PressEscape()
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(Form->EntryList, &escape);
    }
};

TEST_F(LiveWindow, RefreshKeepsPaintingIgnoresGesturesAndEndsOnEscapeOrCancel)
{
    struct TCase {
        const char* How;
        std::function<void()> End;
    };
    const std::vector<TCase> cases = {
        {"Escape", [this] { PressEscape(); }},
        {"Cancel", [this] { Form->Exchanges->CancelButton->click(); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.How);
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--delay", SlowAnswer});
        WriteFile(WorkDir / "Home.Sipura", OldEntry);
        Start();
        Form->show();
        Form->DeviceAddress = simulator.Address();
        TBoxScript script;
        script.Answers = {TAnswer::Yes};

        const TSeen seen = RunSlowCommand([&] { Form->FetchEntry(0, false); }, each.End);

        EXPECT_EQ(seen.Ticks, 8);
        EXPECT_GT(seen.PaintsWhileRunning, 0);
        EXPECT_TRUE(seen.CancelShown);
        EXPECT_FALSE(seen.DragStarted);
        EXPECT_EQ(seen.Status, "Copying Sipura configuration to Home");
        // Ended as a failed fetch ends, without its box.
        EXPECT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(ReadFile(WorkDir / "Home.Sipura"), OldEntry);
        EXPECT_EQ(Form->StatusText(), "Copying Sipura configuration to Home cancelled");
        EXPECT_FALSE(Form->Exchanges->CancelButton->isVisible());
        EXPECT_FALSE(Form->Exchanges->IsRunning());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        Stop();
    }
}

TEST_F(LiveWindow, ASendCancelledWhileReadingTheAdapterWritesNothingAndTheNextSendRuns)
{
    TSimulatorProcess slow(DOVRANI_SIMULATOR, {"--delay", SlowAnswer});
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    Form->show();
    Form->DeviceAddress = slow.Address();
    TBoxScript script;

    const TSeen seen = RunSlowCommand([&] { Form->SendEntry(0); }, [&] { PressEscape(); });

    EXPECT_EQ(seen.Status, "Comparing Home with Sipura");
    EXPECT_GT(seen.PaintsWhileRunning, 0);
    EXPECT_TRUE(script.Boxes.empty());
    EXPECT_EQ(Form->StatusText(), "");

    // A cancel holds for that exchange only.
    TSimulatorProcess quick(DOVRANI_SIMULATOR);
    Form->DeviceAddress = quick.Address();
    script.Answers = {TAnswer::Yes};
    RunHandler([&] { Form->SendEntry(0); });
    EXPECT_EQ(Form->StatusText(), "Home copied to Sipura");
    EXPECT_EQ(script.Boxes.size(), 1u);
    EXPECT_TRUE(script.Reports().empty());
}

// A write cancelled while the adapter is taking it: the adapter may have
// taken the entry, and the status line says so.
TEST_F(LiveWindow, ACancelledWriteSaysTheAdapterMayHaveTakenIt)
{
    const std::string page = "<html><body><form><input name=\"7\" value=\"adapter\"></form></body></html>";
    const std::string pageAnswer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size())
        + "\r\nConnection: close\r\n\r\n" + page;
    // The preview's read is answered; the write is read and never answered.
    TScriptedPeer device({{{pageAnswer}}, {{}, false}});
    WriteFile(WorkDir / "Home.Sipura", OldEntry);
    Start();
    Form->show();
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    const TSeen seen = RunSlowCommand([&] { Form->SendEntry(0); }, [&] { PressEscape(); });

    EXPECT_EQ(seen.Status, "Copying Home to Sipura");
    EXPECT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(Form->StatusText(), "Writing Home was cancelled: the adapter may have taken it; nothing was checked");
    EXPECT_FALSE(Form->Exchanges->IsRunning());
}

}  // namespace
