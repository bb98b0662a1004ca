/*
 * Moves provisioning profiles between entries and XML files. Exporting loads an entry and the page
 * kept with it, whose details the profile writer needs. Importing reads a profile, applies it to a
 * copy of a chosen entry's values using that entry's kept page, and stores the result as a new or
 * replaced entry file through the version store. The folder export writes every entry with a
 * cancellable progress box, then sums up what was written, skipped, refused and failed, each list
 * capped. The kept page is looked up before any file box opens.
 */
#include "commands/ProfileCommands.h"

#include "commands/CommandHost.h"
#include "commands/EntryCommands.h"
#include "compare/FlatProfile.h"
#include "files/FileReplace.h"
#include "fleet/AdapterList.h"
#include "platform/Platform.h"
#include "platform/ProgressBox.h"
#include "provision/ProfileExport.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "text/Counted.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// A notice listing `items` under `heading`, when there are any.
void ShowList(const std::string& heading, const std::vector<std::string>& items)
{
    // An empty list shows no box at all.
    if (items.empty())
        return;
    std::string text = heading;
    for (const auto& item : items)
        text += "\n" + item;
    ShowMessageBox(text, TMsgKind::Notice);
}

// Any successful stat counts, whatever the file type, so a directory or FIFO named like the entry
// also raises the overwrite question.
bool FileExists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

} // namespace

void ExportProfile(TCommandHost& host, int index)
{
    const std::string name = host.EntryName(index);
    const std::string file = host.EntryFile(index);
    TSipura entry;
    entry.LoadFromFile(file);
    const std::string page = TKeptPages().RequireCurrent(file, name);
    const auto path = ChooseFile({TFileMode::Save, "Export Provisioning Profile of " + name, name + ".xml"});
    if (!path)
        return;
    const TProfileOut profile = WriteProfile(entry.Values, ReadPageDetails(page));
    ReplaceFileContent(*path, profile.Xml);  // owner-only when new: it may hold passwords
    host.SetStatusText(name + " exported to " + *path);
    ShowList("These settings were left out of the profile:", profile.LeftOut);
}

void ImportProfile(TCommandHost& host, int index)
{
    const std::string like = host.EntryName(index);
    const std::string likeFile = host.EntryFile(index);
    // The model entry's kept page also goes with the new entry, so the imported entry can be
    // exported in turn.
    const std::string page = TKeptPages().RequireCurrent(likeFile, like);
    const auto path = ChooseFile({TFileMode::Open, "Import Provisioning Profile like " + like, ""});
    if (!path)
        return;
    const auto settings = ReadProfile(ReadWholeFile(*path));
    const auto entered = InputBox("Enter the name for this configuration", "Name", "", EntryNameProblem);
    if (!entered)
        return;
    const std::string& name = *entered;
    // Throws for a name holding "/" or a NUL byte before anything is asked or written.
    const std::string file = RequireEntryFileName(name);
    if (FileExists(file)
        && ShowMessageBox("Are you sure you want to overwrite your " + name + " configuration",
                          TMsgKind::Confirmation) != TAnswer::Yes)
        return;

    // Read once as text: it is parsed below and, when the profile changed nothing, written back as
    // it stands.
    const std::string likeText = ReadWholeFile(likeFile);
    TSipura entry;
    entry.LoadFromText(likeText);
    // Edits entry.Values in place; its Changed count decides which text is written.
    const TProfileApplied applied = ApplyProfile(entry.Values, ReadPageDetails(page), settings);
    // Nothing changed gives the entry's own bytes.
    TEntryVersions().Replace(file, applied.Changed > 0 ? entry.SaveToText() : likeText,
                             TKeptPages().CompressedCurrent(likeFile), TStateSource::Now(TKeptCause::Import));
    // A replaced entry already has a row, matched by file: name "Home" gives "Home.Sipura", the
    // same file AddEntry records, so it is not listed twice and only a new row becomes the chosen
    // entry.
    bool listed = false;
    for (int i = 0; i < host.EntryCount(); ++i)
        listed = listed || host.EntryFile(i) == file;
    if (!listed)
        host.ChooseEntry(host.AddEntry(name));
    host.SetStatusText("Profile imported into " + name + ": " + Counted(applied.Changed, "setting") + " changed");
    // Unmatched and refused elements share one notice, shown only when either list has items.
    std::vector<std::string> notes = applied.Unmatched;
    notes.insert(notes.end(), applied.Refused.begin(), applied.Refused.end());
    ShowList("These elements of the profile set nothing:", notes);
}

namespace {

// At most this many lines of a list in the summary.
constexpr std::size_t ListedAtMost = 20;

// Example: 23 items show the first 20 lines, then "and 3 more".
void AddList(std::string& text, const std::string& heading, const std::vector<std::string>& items)
{
    if (items.empty())
        return;
    text += "\n\n" + heading;
    for (std::size_t i = 0; i < std::min(items.size(), ListedAtMost); ++i)
        text += "\n" + items[i];
    if (items.size() > ListedAtMost)
        text += "\nand " + std::to_string(items.size() - ListedAtMost) + " more";
}

} // namespace

void ExportProfilesForProvisioning(TCommandHost& host)
{
    const auto folder = ChooseFile({TFileMode::Folder, "Export Profiles for Provisioning", ""});
    if (!folder)
        return;
    // The adapters of the folder's list, as `profile --all` takes them: an
    // entry made from another shares its MAC address. A folder without a
    // list has its entries only.
    std::optional<std::vector<std::string>> listed;
    // The list is looked up in the working directory, where the entries are, not in the chosen
    // output folder.
    if (const auto list = TAdapterList::ReadOfFolder(".")) {
        listed.emplace();
        for (const auto& adapter : list->Adapters())
            listed->push_back(adapter.Name);
    }
    TProfileExport result;
    {
        TProgressBox progress("Writing the entries' provisioning profiles…");
        result = ExportProfiles(
            ".", *folder, TProfileNaming::ByMac,
            [&progress](std::size_t done, std::size_t total) { return progress.Step(done, total); }, listed);
    }
    const std::size_t written = result.Written.size();
    // A cancel reports how many were written against the full count of entries, e.g. 3 of the 10.
    const std::string summary = result.Stopped ? "Cancelled after " + std::to_string(written) + " of "
                                                     + Counted(result.Entries, "profile") + " written to " + *folder
                                               : Counted(written, "profile") + " written to " + *folder;
    std::string text = summary + ", each named by its adapter's MAC address"
                     + (listed ? "; the adapters of " + std::string(AdapterListFile) + " only" : "");
    AddList(text, "Skipped:", result.Skipped);
    AddList(text, "Refused, as they share one MAC address:", result.Refused);
    AddList(text, "Failed:", result.Failed);
    // The status line gets only the summary; the lists appear in the notice.
    host.SetStatusText(summary);
    ShowMessageBox(text, TMsgKind::Notice);
}
