// After a write the adapter's page is read back: once the adapter answers
// again (it may restart), the status line says every setting took, or a
// warning lists the settings the adapter refused or ignores. The check shows
// a countdown, has a time limit and ends on Escape.
#include "BoxScript.h"
#include "ScriptedPeer.h"
#include "SettingsCount.h"
#include "SimulatorProcess.h"
#include "WindowFixture.h"

#include "dialogs/CompareView.h"
#include "platform/ExchangeRunner.h"
#include "commands/SendCheck.h"
#include "device/DeviceHttp.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// A plain text setting of the simulator's page.
const std::string Plain = "29064";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SendCheck : public WindowFixture {
protected:
    // Makes the entry "Home" from the adapter, then changes the value of the
    // setting `name` in it to `value`, and of each of `more` as it says.
    void FetchHomeAndChange(const std::string& name, const std::string& value,
                            const std::map<std::string, std::string>& more = {})
    {
        TBoxScript script;
        script.Names = {"Home"};
        RunHandler([&] { Form->CreateEntry(); });
        TSipura entry;
        entry.LoadFromFile("Home.Sipura");
        std::map<std::string, std::string> changes = more;
        changes[name] = value;
        for (auto& field : entry.Values)
            if (const auto change = changes.find(field.Name); change != changes.end()) {
                field.Value = change->second;
                changes.erase(change);
            }
        ASSERT_TRUE(changes.empty()) << changes.begin()->first;
        entry.SaveToFile("Home.Sipura");
    }

    // The progress texts seen while the command ran, sampled by a timer,
    // with the status text each time the check's countdown was up.
    struct TSeen {
        std::set<std::string> Countdowns;
        std::set<std::string> Statuses;
    };

    TSeen SendWatchingTheCheck(const std::function<void(const std::string& progress)>& onTick = {})
    {
        TSeen seen;
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const std::string progress = Form->Exchanges->ProgressLabel->text().toStdString();
            if (Form->Exchanges->IsRunning() && Contains(progress, "Checking Home on Sipura")) {
                seen.Countdowns.insert(progress);
                seen.Statuses.insert(Form->StatusText());
            }
            if (onTick)
                onTick(progress);
        });
        ticker.start();
        RunHandler([&] { Form->SendEntry(0); });
        return seen;
    }
};

TEST_F(SendCheck, AnAdapterThatRestartsIsWaitedForWithACountdown)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--restart", "2500"});
    Start();
    Form->DeviceAddress = simulator.Address();
    // A password the page shows masked is set, not checked, and said so.
    FetchHomeAndChange(Plain, "checked value", {{"P29001", "new secret"}});
    const std::string page = TDeviceHttp().Fetch(simulator.Address());
    TBoxScript script;
    script.Answers = {TAnswer::Yes};

    const TSeen seen = SendWatchingTheCheck();

    EXPECT_EQ(script.Boxes.size(), 1u);  // the question only
    EXPECT_EQ(Form->StatusText(),
              AllSettingsTook(ReadFile(WorkDir / "Home.Sipura"), page) + "; 1 setting set, not checked (masked)");
    // The write's own status text stays while the check counts down.
    EXPECT_EQ(seen.Statuses, std::set<std::string>{"Home copied to Sipura"});
    EXPECT_TRUE(seen.Countdowns.count("Checking Home on Sipura: 60 s")) << testing::PrintToString(seen.Countdowns);
    EXPECT_TRUE(seen.Countdowns.count("Checking Home on Sipura: 59 s")) << testing::PrintToString(seen.Countdowns);
    EXPECT_FALSE(Form->Exchanges->IsRunning());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(SendCheck, ASettingTheAdapterIgnoresIsListedInAWarning)
{
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--ignore", Plain});
    Start();
    Form->DeviceAddress = simulator.Address();
    TSipura fetched;
    FetchHomeAndChange(Plain, "ignored value");
    fetched.LoadFromFile("Home.Sipura");
    TBoxScript script;
    script.Answers = {TAnswer::Yes};
    int detailRows = -1;
    SetBoxAnswerer([&](const TBoxRequest& request) {
        script.Boxes.push_back(request);
        if (request.Kind != TMsgKind::Notice)
            return TAnswer::Yes;
        OnNextModal([&](QWidget* window) {
            if (auto* dialog = qobject_cast<TCompareDialog*>(window))
                detailRows = dialog->View->ShownRows();
            static_cast<QDialog*>(window)->reject();
        });
        request.Extras.ShowDetails();
        return TAnswer::Ok;
    });

    RunHandler([&] { Form->SendEntry(0); });

    ASSERT_EQ(script.Boxes.size(), 2u);
    const TBoxRequest& box = script.Boxes[1];
    EXPECT_EQ(box.Kind, TMsgKind::Notice);
    const auto checked = SettingsChecked(ReadFile(WorkDir / "Home.Sipura"), TDeviceHttp().Fetch(simulator.Address()));
    EXPECT_EQ(box.Text, "1 of the " + std::to_string(checked) + " settings of Home did not take on Sipura: "
                        "the adapter refused or ignores them");
    EXPECT_TRUE(std::regex_match(box.Extras.Informative,
                                 std::regex(".*\\(29064\\): the adapter has \"[^\"]*\", the entry \"ignored value\"")))
        << box.Extras.Informative;
    EXPECT_EQ(detailRows, 1);
    // Until the next command, the status line says what did not take.
    EXPECT_EQ(Form->StatusText(), "Home copied to Sipura; 1 setting did not take");
}

TEST_F(SendCheck, AnAdapterSilentPastTheLimitIsSaidAndEscapeEndsTheCheckQuietly)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "limit");
        TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--restart", "60000"});
        Start();
        Form->DeviceAddress = simulator.Address();
        Form->SendCheckLimit = std::chrono::milliseconds(escape ? 60000 : 1500);
        FetchHomeAndChange(Plain, "unchecked value");
        TBoxScript script;
        script.Answers = {TAnswer::Yes};

        const TSeen seen = SendWatchingTheCheck([&](const std::string& progress) {
            if (escape && Form->Exchanges->IsRunning() && Contains(progress, "Checking")) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(Form->EntryList, &key);
            }
        });

        EXPECT_FALSE(seen.Countdowns.empty());
        if (escape) {
            EXPECT_EQ(script.Boxes.size(), 1u);
        } else {
            ASSERT_EQ(script.Boxes.size(), 2u);
            EXPECT_EQ(script.Boxes[1].Kind, TMsgKind::Notice);
            EXPECT_EQ(script.Boxes[1].Text, "Could not check Home on Sipura: the adapter's configuration could not "
                                            "be read within 2 s");
        }
        EXPECT_EQ(Form->StatusText(), "Home copied to Sipura");
        EXPECT_FALSE(Form->Exchanges->IsRunning());
        Stop();
        std::filesystem::remove(WorkDir / "Home.Sipura");
        std::filesystem::remove_all(WorkDir / "Versions");
    }
}

// The adapter asks for a login only when read back, and the login box is
// closed: the check ends at once, saying so.
TEST_F(SendCheck, ALoginBoxClosedDuringTheCheckEndsItAtOnce)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");  // no keyring here
    const std::string page = "<html><body><form><input type=\"text\" name=\"46\" value=\"a\"></form></body></html>";
    const std::string pageAnswer =
        "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
    WriteFile(WorkDir / "Home.Sipura", "46=b\r\n");
    Start();
    TScriptedPeer device({{{pageAnswer}},
                          {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"}},
                          {{"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"spa\"\r\n"
                            "Content-Length: 0\r\n\r\n"}}});
    Form->DeviceAddress = device.Address();
    TBoxScript script;
    script.Answers = {TAnswer::Yes};
    script.Logins = {std::nullopt};

    RunHandler([&] { Form->SendEntry(0); });

    EXPECT_EQ(script.LoginRequests.size(), 1u);
    ASSERT_EQ(script.Boxes.size(), 2u);
    EXPECT_EQ(script.Boxes[1].Kind, TMsgKind::Notice);
    EXPECT_EQ(script.Boxes[1].Text, "Could not check Home on Sipura: the adapter's configuration could not be read");
    EXPECT_EQ(device.Received().size(), 3u);
    EXPECT_EQ(Form->StatusText(), "Home copied to Sipura");
}

TEST(SendCheckText, ListsTenSettingsAndCountsTheRest)
{
    TWriteCheck check;
    for (int i = 0; i < 12; ++i) {
        TCompareRow row;
        row.Name = std::to_string(i);
        row.Caption = i == 0 ? "Line 1 Proxy" : "";
        row.Left = "old";
        row.Right = "new";
        check.DidNotTake.push_back(row);
    }
    const std::string text = DidNotTakeText(check);
    EXPECT_TRUE(text.rfind("Line 1 Proxy (0): the adapter has \"old\", the entry \"new\"\n"
                           "1: the adapter has \"old\", the entry \"new\"\n", 0) == 0)
        << text;
    EXPECT_TRUE(Contains(text, "\n9: the adapter has"));
    EXPECT_FALSE(Contains(text, "\n10: "));
    EXPECT_TRUE(text.size() > 11 && text.substr(text.size() - 11) == "\nand 2 more") << text;
}

}  // namespace
