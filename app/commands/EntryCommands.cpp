// Only a failed exchange with the device is caught here, and shown in its own
// error box; every other error ends the command (the busy cursor is restored
// on the way out) and reaches the standard error report.
#include "commands/EntryCommands.h"

#include "commands/CommandHost.h"
#include "commands/CommandOutcome.h"
#include "device/PageSettings.h"
#include "fleet/Inventory.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "files/FileReplace.h"
#include "platform/Platform.h"
#include "commands/SendCheck.h"
#include "commands/SendPreview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The row of the entry file `file`; -1 when none shows it.
int RowOfFile(const TCommandHost& host, const std::string& file)
{
    for (int i = 0; i < host.EntryCount(); ++i)
        if (host.EntryFile(i) == file)
            return i;
    return -1;
}

// The row that already stands for the entry `name`: the row whose file is
// the one the name gives, else the first row showing that name; -1 when
// there is none.
int ListedEntry(const TCommandHost& host, const std::string& name)
{
    if (const int row = RowOfFile(host, name + std::string(EntryExtension)); row >= 0)
        return row;
    for (int i = 0; i < host.EntryCount(); ++i)
        if (host.EntryName(i) == name)
            return i;
    return -1;
}

// Whether a regular file (or a link to one) stands at `file`.
bool IsRegularFile(const std::string& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Writes the empty file of a new entry, emptying a file of that name after
// keeping what it held as a version. An entry name is a file name in the
// working directory, never a path: a name holding "/" or a NUL byte can't be
// created, like any other file that can't. The file is made, or replaced, as
// every entry file is written: owner-only when new, never through a FIFO or
// device, never over a read-only file.
void CreateEmptyFile(const std::string& name)
{
    const std::string file = RequireEntryFileName(name);
    // What a file of that name held is kept as a version first.
    TEntryVersions().Replace(file, {}, std::nullopt, TStateSource::Now(TKeptCause::Create));
}

}  // namespace

std::string RequireEntryFileName(const std::string& name)
{
    const std::string file = name + std::string(EntryExtension);
    if (name.find('/') != std::string::npos)
        throw std::runtime_error("Cannot create file " + file + ": a name can't hold \"/\"");
    if (name.find('\0') != std::string::npos)
        throw std::runtime_error("Cannot create file " + file + ": a name can't hold a NUL byte");
    return file;
}

std::string EntryNameProblem(const std::string& name)
{
    if (name.find_first_not_of(' ') == std::string::npos)
        return "A name can't be empty or only spaces";
    return TemporaryNameProblem(name);
}

void CreateEntry(TCommandHost& host)
{
    const auto entered = InputBox("Enter the name for this configuration", "Name", "", EntryNameProblem);
    if (!entered)
        return;
    const std::string& name = *entered;

    // A name already listed is that entry: it is refreshed, after the usual
    // confirmation, and its file is replaced only by a successful fetch.
    const int listed = ListedEntry(host, name);
    if (listed >= 0) {
        FetchEntry(host, listed, false);
        return;
    }
    // A file of that name the list does not show yet holds an entry all
    // the same: it is listed, and asked about, before anything replaces it.
    const std::string file = name + std::string(EntryExtension);
    if (IsRegularFile(file)) {
        FetchEntry(host, host.AddEntryFile(file), false);
        return;
    }

    struct stat before {};
    const bool existed = ::lstat(file.c_str(), &before) == 0;
    CreateEmptyFile(name);
    const int row = host.AddEntry(name);
    host.ChooseEntry(row);
    // Until the read succeeds, the empty file and its row are undone on the
    // way out, also when an error ends the command. A file of that name that
    // was there before (kept as a version) stays as the replace left it.
    bool fetched = false;
    const auto undo = [&] {
        if (fetched || existed)
            return;
        struct stat now {};
        if (::lstat(file.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0)
            ::unlink(file.c_str());
        for (int i = host.EntryCount() - 1; i >= 0; --i)
            if (host.EntryFile(i) == file) {
                host.RemoveEntry(i);
                break;
            }
    };
    try {
        fetched = FetchEntry(host, row, true);
    } catch (...) {
        undo();
        throw;
    }
    undo();
}

bool FetchEntry(TCommandHost& host, int index, bool isNew)
{
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    if (!isNew && ShowMessageBox("Are you sure you want to overwrite your " + name + " configuration",
                                 TMsgKind::Confirmation) != TAnswer::Yes)
        return false;

    const std::string copying = "Copying Sipura configuration to " + name;
    host.SetStatusText(copying);
    TStatusOnError failedStatus(host, copying + " failed");
    std::string ended;  // why the command ended without the page
    std::string voiceNote;  // where a router's telephone settings are
    {
        TBusyCursor busy;
        TSipura& config = host.WorkingConfig();
        try {
            host.StartAdapterCommand();
            // A page without settings (an empty one too) fails as the
            // exchange would, and leaves the entry file as it was.
            ReadPageSettings(config, host.FetchAdapterPage());
        } catch (const DeviceCancelled&) {
            ended = " cancelled";
        } catch (const DeviceError& error) {
            // A login box the user closed ends the command as a cancel does.
            ended = host.LoginClosed() ? " cancelled" : " failed";
            if (!host.LoginClosed())
                ShowExchangeFailure(host, "Unable to get configuration from Sipura", error);
        }
        // The page is kept beside the entry, for its captions and setting names.
        if (ended.empty()) {
            voiceNote = VoicePageNote(config.Data, host.AdapterPage());
            TEntryVersions().Replace(file, config.SaveToText(), CompressPage(config.Data),
                                     TStateSource::Now(isNew ? TKeptCause::Create : TKeptCause::Refresh,
                                                       host.AdapterAddress(), ReadInventory(config.Data).Mac));
        }
    }
    // A router's own page holds its network settings only: still a read,
    // and the status line says where the telephone settings are.
    if (ended.empty() && !voiceNote.empty())
        host.SetStatusText("Sipura configuration copied to " + name + "; " + voiceNote
                           + " (set Page in Options > Configuration)");
    else
        host.SetStatusText(ended.empty() ? "Sipura configuration copied to " + name : copying + ended);
    return ended.empty();
}

void SendEntry(TCommandHost& host, int index, std::chrono::milliseconds checkLimit)
{
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    // An entry without settings (one whose read never happened) would set
    // nothing and look written. One that can't be read is reported as ever
    // once the write reads it.
    bool empty = false;
    try {
        TSipura entry;
        entry.LoadFromFile(file);
        empty = entry.Values.Count() == 0;
    } catch (const std::exception&) {
    }
    if (empty) {
        ShowMessageBox("The " + name + " configuration holds no settings, so there is nothing to write: "
                           "copy the adapter's configuration into it first (drag the adapter onto it, or Refresh "
                           "from Adapter)",
                       TMsgKind::Notice);
        return;
    }
    std::optional<TSipuraValues> byName;
    if (ConfirmSend(host, name, file, &byName) != TAnswer::Yes)
        return;

    TBusyCursor busy;
    const std::string copying = "Copying " + name + " to Sipura";
    host.SetStatusText(copying);
    TStatusOnError failedStatus(host, copying + " failed");
    TSipura& config = host.WorkingConfig();
    config.LoadFromFile(file);
    // Written by setting name: the adapter's own fields with the entry's
    // values, which the check afterwards expects too.
    if (byName)
        config.Values = std::move(*byName);
    try {
        host.StartAdapterCommand();
        host.SendToAdapter(config.BuildPostData());
    } catch (const DeviceCancelled&) {
        // The body may have reached the adapter before the cancel.
        host.SetStatusText("Writing " + name + " was cancelled: the adapter may have taken it; nothing was checked");
        return;
    } catch (const DeviceError& error) {
        if (host.LoginClosed()) {
            host.SetStatusText(copying + " cancelled");
            return;
        }
        host.SetStatusText(copying + " failed");
        ShowExchangeFailure(host, "Unable to save configuration to Sipura", error);
        return;
    }
    host.SetStatusText(name + " copied to Sipura");
    CheckAfterSend(host, name, config.Values, checkLimit);
}

void DeleteEntry(TCommandHost& host, int index)
{
    if (index < 0)
        return;
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    if (ShowMessageBox("Are you sure you want to delete your " + name + " configuration", TMsgKind::Warning)
        != TAnswer::Yes)
        return;

    // The row goes only with its file, so the list shows what the next start
    // will find. The file's content is kept as the entry's last version, and
    // an entry file already gone counts as deleted. The list may have changed
    // while the question was open: the row is found again by its file.
    TEntryVersions().Delete(file);
    if (const int row = RowOfFile(host, file); row >= 0)
        host.RemoveEntry(row);
    host.SetStatusText(name + " deleted");
}
