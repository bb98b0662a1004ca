// The main window's side of the entry commands: what they see of it (the
// command host) and the gestures' and menus' ways in, each of which runs one
// command on this window.
#include "window/MainWindow.h"

#include "commands/EntryCommands.h"
#include "commands/ProfileCommands.h"
#include "commands/VersionCommands.h"
#include "device/PostTarget.h"
#include "dialogs/CompareView.h"
#include "platform/ExchangeRunner.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

// Keeps the exchange's time limit at most `limit` while it lives.
class TShorterTimeout {
public:
    TShorterTimeout(TDeviceHttp& http, std::chrono::milliseconds limit) : Http(http), Saved(http.ExchangeTimeout)
    {
        Http.ExchangeTimeout = std::min(Saved, limit);
    }
    ~TShorterTimeout() { Http.ExchangeTimeout = Saved; }
    TShorterTimeout(const TShorterTimeout&) = delete;
    TShorterTimeout& operator=(const TShorterTimeout&) = delete;

private:
    TDeviceHttp& Http;
    std::chrono::milliseconds Saved;
};

}  // namespace

void TMainWindow::CreateEntry()
{
    ::CreateEntry(*this);
    CommitHistory("Create (window)");
}

void TMainWindow::FetchEntry(int index, bool isNew)
{
    ::FetchEntry(*this, index, isNew);
    CommitHistory("Fetch (window)");
}

void TMainWindow::SendEntry(int index)
{
    if (!ConfirmAdapterOfEntry(index))
        return;
    ::SendEntry(*this, index, SendCheckLimit);
    CommitHistory("Send (window)");
}

void TMainWindow::DeleteEntry(int index)
{
    ::DeleteEntry(*this, index);
    CommitHistory("Delete (window)");
}

void TMainWindow::CompareWithAdapter(int index)
{
    ::CompareWithAdapter(*this, index);
}

void TMainWindow::CompareWithOther(int index)
{
    ::CompareWithOther(*this, index);
}

void TMainWindow::ShowVersions(int index)
{
    ::ShowVersions(*this, index);
    CommitHistory("Versions (window)");
}

void TMainWindow::RenameEntry(int index)
{
    ::RenameEntry(*this, index);
    CommitHistory("Rename (window)");
}

void TMainWindow::ExportProfile(int index)
{
    ::ExportProfile(*this, index);
}

void TMainWindow::ImportProfile(int index)
{
    ::ImportProfile(*this, index);
    CommitHistory("Import (window)");
}

void TMainWindow::DeletedEntriesClick()
{
    BringBackDeletedEntry(*this);
    CommitHistory("Deleted entries (window)");
}

void TMainWindow::StartAdapterCommand()
{
    Login.StartCommand();
}

// The adapter's page, read off the window's thread; a login typed for it is
// kept once the read went through.
std::string TMainWindow::FetchAdapterPage(std::chrono::milliseconds within)
{
    TShorterTimeout timeout(HTTP, within);
    std::string page;
    AdapterPostUrl.clear();
    Exchanges->Run([&] { page = HTTP.Fetch(DeviceAddress, DevicePage); });
    Login.ExchangeSucceeded();
    AdapterPostUrl = PostUrl(DeviceAddress, DevicePage, page);
    return page;
}

// Posts where the form of the page read last posts (every write reads the
// page first), or to the default target when that read failed.
void TMainWindow::SendToAdapter(const std::string& body)
{
    Exchanges->Run([&] {
        HTTP.SendTo(DeviceAddress, AdapterPostUrl.empty() ? DefaultPostUrl(DeviceAddress) : AdapterPostUrl, body);
    });
    Login.ExchangeSucceeded();
}

bool TMainWindow::LoginGaveUp() const
{
    return Login.GaveUp();
}

bool TMainWindow::LoginClosed() const
{
    return Login.Closed();
}

void TMainWindow::WaitForAdapter(std::chrono::milliseconds span)
{
    Exchanges->Wait(span);
}

void TMainWindow::SetCountdown(const std::string& text, std::chrono::steady_clock::time_point deadline)
{
    Exchanges->SetCountdown(ShownText(text), deadline);
}

void TMainWindow::ClearCountdown()
{
    Exchanges->ClearCountdown();
}

void TMainWindow::ShowComparison(const std::string& title, const std::string& leftTitle,
                                 const std::string& rightTitle, const TFieldComparison& comparison,
                                 bool onlyDifferences)
{
    ::ShowComparison(this, title, leftTitle, rightTitle, comparison, onlyDifferences);
}
