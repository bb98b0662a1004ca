#include "commands/VersionCommands.h"

#include "commands/CommandHost.h"
#include "commands/CommandOutcome.h"
#include "commands/EntryCommands.h"
#include "compare/ChangedSettings.h"
#include "dialogs/Choosers.h"
#include "fleet/EntryRename.h"
#include "store/EntryVersions.h"
#include "store/StateText.h"
#include "store/KeptPages.h"
#include "compare/FieldComparison.h"
#include "files/FileReplace.h"
#include "compare/PageDetails.h"
#include "device/PageSettings.h"
#include "platform/Platform.h"

#include <QDateTime>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// When a version was kept, in local time.
std::string LocalTime(std::chrono::sys_seconds time)
{
    return QDateTime::fromSecsSinceEpoch(time.time_since_epoch().count())
        .toLocalTime()
        .toString("yyyy-MM-dd HH:mm:ss")
        .toLocal8Bit()
        .toStdString();
}

// An entry's text; a missing file holds nothing.
std::string EntryText(const std::string& file)
{
    struct stat status;
    if (::stat(file.c_str(), &status) != 0 && errno == ENOENT)
        return {};
    return ReadWholeFile(file);
}

TSipuraValues FieldsOf(const std::string& text)
{
    TSipura sipura;
    sipura.LoadFromText(text);
    return std::move(sipura.Values);
}

// The captions of the page kept with the entry `file`, offline; none where
// no page is kept or it can't be read.
TFieldComparison WithKeptCaptions(TFieldComparison comparison, const std::string& file)
{
    try {
        if (auto page = TKeptPages().Current(file))
            AddCaptions(comparison, ReadPageDetails(*page));
    } catch (const std::runtime_error&) {
    }
    return comparison;
}

std::string VersionTitle(const std::string& name, const std::string& when)
{
    return name + ", version of " + when;
}

// The entry's versions as states of its history, newest first.
std::vector<TEntryState> VersionStates(const TEntryVersions& store, const std::string& file)
{
    auto states = store.States(file);
    if (!states.empty() && states.front().Version.empty())
        states.erase(states.begin());
    return states;
}

}  // namespace

void CompareWithAdapter(TCommandHost& host, int index)
{
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    TSipura adapter;
    {
        TBusyCursor busy;
        try {
            host.StartAdapterCommand();
            ReadPageSettings(adapter, host.FetchAdapterPage());
        } catch (const DeviceCancelled&) {
            return;
        } catch (const DeviceError& error) {
            if (!host.LoginClosed())
                ShowExchangeFailure(host, "Unable to get configuration from Sipura", error);
            return;
        }
    }
    const TPageDetails details = ReadPageDetails(adapter.Data);
    TFieldComparison comparison = CompareFields(adapter.Values, FieldsOf(EntryText(file)), details.MaskedNames());
    AddCaptions(comparison, details);
    host.ShowComparison("Compare " + name + " with the adapter", "Adapter now", name, comparison, false);
}

// Another entry or one of this entry's versions, chosen from a list.
void CompareWithOther(TCommandHost& host, int index)
{
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    const auto versions = VersionStates(TEntryVersions(), file);

    TListRequest request;
    request.Title = "Compare " + name + " with";
    request.Columns = {"Entry", "Version of"};
    request.Actions = {"&Compare"};
    std::vector<int> others;
    for (int i = 0; i < host.EntryCount(); ++i)
        if (i != index) {
            others.push_back(i);
            request.Rows.push_back({host.EntryName(i), ""});
        }
    for (const auto& version : versions)
        request.Rows.push_back({name, StateText(version)});
    const TListAnswer answer = ShowListDialog(request);
    if (answer.Action < 0 || answer.Row < 0 || answer.Row >= static_cast<int>(request.Rows.size()))
        return;

    const auto mine = FieldsOf(EntryText(file));
    if (answer.Row < static_cast<int>(others.size())) {
        const int other = others[answer.Row];
        host.ShowComparison("Compare " + name + " with " + host.EntryName(other), name, host.EntryName(other),
                       WithKeptCaptions(CompareFields(mine, FieldsOf(EntryText(host.EntryFile(other)))), file), false);
    } else {
        const auto& version = versions[answer.Row - others.size()];
        const std::string when = LocalStateTime(version.Read);
        host.ShowComparison("Compare " + name + " with its version of " + when, name, VersionTitle(name, when),
                       WithKeptCaptions(CompareFields(mine, FieldsOf(TEntryVersions().Read(file, version.Version))), file),
                       false);
    }
}

// The versions of an entry, newest first, each with the number of settings
// that differ from the entry now. Compare comes back to the list; Restore,
// once confirmed, makes the version the entry (what the entry held is kept
// as a version first) and ends the dialog.
void ShowVersions(TCommandHost& host, int index)
{
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    TEntryVersions store;
    int selected = 0;
    for (;;) {
        const auto versions = VersionStates(store, file);
        const std::string current = EntryText(file);
        std::optional<TChangedSettings> changes;
        try {
            changes.emplace(current);
        } catch (const std::runtime_error&) {
            // An entry that can't be read as one counts nothing.
        }

        TListRequest request;
        request.Title = "Versions of " + name;
        if (versions.empty())
            request.Text = "No versions of " + name + " are kept.";
        request.Columns = {"Read", "Why and from where", "Settings changed"};
        request.Actions = {"&Restore", "&Compare"};
        request.Selected = selected;
        request.Rows.reserve(versions.size());
        for (const auto& version : versions) {
            std::string count = "?";
            if (changes) {
                try {
                    count = std::to_string(changes->Count(store.Read(file, version.Version)));
                } catch (const std::runtime_error&) {
                }
            }
            request.Rows.push_back({LocalStateTime(version.Read), StateSourceText(version), count});
        }

        const TListAnswer answer = ShowListDialog(request);
        if (answer.Action < 0 || answer.Row < 0 || answer.Row >= static_cast<int>(versions.size()))
            return;
        const TEntryState& version = versions[answer.Row];
        selected = answer.Row;
        const std::string when = LocalStateTime(version.Read);
        if (answer.Action == 1) {
            host.ShowComparison("Compare " + name + " with its version of " + when, name,
                           VersionTitle(name, when),
                           WithKeptCaptions(CompareFields(FieldsOf(current), FieldsOf(store.Read(file, version.Version))), file),
                           false);
            continue;
        }
        if (ShowMessageBox("Are you sure you want to replace your " + name + " configuration with its version of "
                               + when,
                           TMsgKind::Confirmation)
            != TAnswer::Yes)
            continue;
        store.Restore(file, version.Version);
        host.SetStatusText(name + " restored from its version of " + when);
        return;
    }
}

// The entries that have versions but no file; the one chosen gets its file
// back with the content it had when deleted, and its row, or, once
// confirmed, is removed for good with its versions (the list comes back
// without it).
void BringBackDeletedEntry(TCommandHost& host)
{
    TEntryVersions store;
    int selected = 0;
    std::vector<TDeletedEntry> deleted;
    TListAnswer answer;
    for (;;) {
        deleted = store.ListDeleted();
        TListRequest request;
        request.Title = "Deleted entries";
        if (deleted.empty())
            request.Text = "No deleted entries are kept.";
        request.Columns = {"Entry", "Deleted", "Last read"};
        request.Actions = {"&Bring back", "&Remove for good"};
        request.Selected = std::min(selected, std::max(0, static_cast<int>(deleted.size()) - 1));
        for (const auto& entry : deleted) {
            std::string last;
            try {
                const auto states = store.States(entry.File);
                if (!states.empty())
                    last = StateText(states.front());
            } catch (const std::runtime_error&) {
            }
            request.Rows.push_back({EntryNameOf(entry.File), LocalTime(entry.Last.Time), last});
        }
        answer = ShowListDialog(request);
        if (answer.Action < 0 || answer.Row < 0 || answer.Row >= static_cast<int>(deleted.size()))
            return;
        if (answer.Action == 0)
            break;
        selected = answer.Row;
        const std::string name = EntryNameOf(deleted[answer.Row].File);
        TBoxExtras extras;
        extras.Default = TAnswer::No;
        if (ShowMessageBox("Are you sure you want to remove your deleted " + name
                               + " configuration and all its versions for good",
                           TMsgKind::Warning, extras)
            != TAnswer::Yes)
            continue;
        store.RemoveDeleted(deleted[answer.Row].File);
        host.SetStatusText(name + " removed for good");
    }

    const std::string& file = deleted[answer.Row].File;
    store.BringBack(file);
    // A row left without its file has it back; otherwise the entry is
    // listed again.
    int row = -1;
    for (int i = 0; i < host.EntryCount() && row < 0; ++i)
        if (host.EntryFile(i) == file)
            row = i;
    host.ChooseEntry(row >= 0 ? row : host.AddEntryFile(file));
    host.SetStatusText(EntryNameOf(file) + " brought back");
}

// Renames the entry's file and its versions together; every row of that
// file shows the new name. The file keeps the extension it was listed with.
void RenameEntry(TCommandHost& host, int index)
{
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    const auto entered = InputBox("Enter the new name for this configuration", "Name", name, EntryNameProblem);
    // OK on the name as shown renames nothing, also where the box could
    // not show the name's bytes as they are.
    if (!entered || *entered == name || *entered == UneditedInput(name))
        return;
    const std::string newFile = *entered + file.substr(name.size());
    RenameEntryAndAdapter(".", file, newFile);
    for (int i = 0; i < host.EntryCount(); ++i)
        if (host.EntryFile(i) == file)
            host.SetEntry(i, *entered, newFile);
    host.ChooseEntry(index);
    host.SetStatusText(name + " renamed to " + *entered);
}
