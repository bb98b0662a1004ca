// The versions of entries: every content an entry file held before it was
// replaced, and the file of a deleted entry, kept as plain entry files.
//
// Layout, inside the folder that holds the entries:
//
//   Versions/                         the versions folder (mode 0700)
//     Home.Sipura/                    one folder per entry file, named as the file
//       20261215T064857Z-0001.Sipura  one version: when it was kept (UTC), a counter
//       20261215T064857Z-0002.Sipura  a second version kept within the same second
//
// A version has the same bytes as the entry file it was kept from (mode
// 0600): copying it over the entry file restores it. Version names sort as
// text in the order they were kept, so the last in a folder is the newest.
// Versions are removed only with their deleted entry, all together, when the
// user asks for that (RemoveDeleted). A version is written whole under a
// temporary name (".keep-" and six characters) and then linked in under its
// own, so a version name never holds less than the version.
//
// Every change of an entry holds its lock (EntryLock.h) from reading what
// the entry holds to renaming the new content in. A refresh writes and syncs
// the new content and page before it takes the lock, and syncs the folders
// after, so that the lock is held for reads and renames alone (and a
// version's write, when the entry held something else).
//
// Entries are named by their file names (as the directory lists them, or
// name + EntryExtension for a new entry), which may hold any byte except "/"
// and NUL. Errors are thrown as std::runtime_error carrying the message.
#pragma once

#include "store/EntryHistory.h"
#include "store/EntryLock.h"
#include "store/EntryPaths.h"

#include "files/FileReplace.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name of the versions folder beside the entries.
inline constexpr std::string_view VersionsFolder = "Versions";

// A version is written under a name starting so (and six characters of its
// own) before it is linked in.
inline constexpr std::string_view KeepingPrefix = ".keep-";

// Whether `name` has the exact shape of a writer's temporary file: `prefix`
// and the six letters or digits mkstemp adds, nothing after.
bool IsTemporaryName(std::string_view name, std::string_view prefix);

// Why an entry name given by a user can't be taken because it begins as a
// writer's temporary files do (".replace-", ".keep-"); "" when it can.
std::string TemporaryNameProblem(std::string_view name);

// One kept version of an entry.
struct TEntryVersion {
    std::string Name;               // file name in the entry's versions folder
    std::string Path;               // the file, under the entries folder
    std::chrono::sys_seconds Time;  // when it was kept
};

// One state an entry held: its content now, or a version, with what its
// history tells of it. Where no record tells (versions kept before the
// history was), the times are those of the file.
struct TEntryState {
    std::string Version;  // the version's file name; empty for the entry now
    std::string Path;     // the file that holds the content
    std::chrono::sys_seconds Read{};   // when the content was read
    std::chrono::sys_seconds Since{};  // when the entry took it
    std::chrono::sys_seconds Replaced{};  // a version's: when it was kept as one
    std::optional<THistoryRecord> Record;  // the record that made it, where one does
};

// An entry that has versions but no entry file.
struct TDeletedEntry {
    std::string File;    // the entry file name it had
    TEntryVersion Last;  // its newest version: the content it had when deleted
};

class TEntryVersions {
public:
    // The store of the entries in `folder` ("." for the working directory).
    explicit TEntryVersions(std::string folder = ".");

    // The path of the entry file and of the folder of its versions.
    std::string EntryPath(const std::string& entryFile) const;
    std::string VersionsPath(const std::string& entryFile) const;

    // Keeps `content` as the newest version of the entry and makes it durable
    // (file and folders synced). Throws "Cannot keep a version of <entry>: "
    // and the reason when it can't be written; no partial version is left.
    TEntryVersion Keep(const std::string& entryFile, std::string_view content);

    // Replaces the entry file's content, keeping what it held as a version
    // first, and records the new state with `source` in the entry's history
    // (not when the content is the same). A missing or empty entry file, or one that already holds
    // `content`, holds nothing to lose and gets no version. When the version
    // can't be kept, or the entry file can't be read, the entry file is left
    // as it was and the error says why. With `compressedPage` (CompressPage,
    // store/KeptPages.h), that page is kept as the entry's page; without,
    // the entry keeps no page once its content went to a version.
    // Returns the name of the version the old content was kept as; empty
    // when none was kept.
    std::string Replace(const std::string& entryFile, std::string_view content,
                        const std::optional<std::string>& compressedPage, const TStateSource& source);

    // The entry's versions, newest first; none when it has no versions folder.
    std::vector<TEntryVersion> List(const std::string& entryFile) const;

    // Every state the entry held, newest first: the entry now (when it has
    // a file), then each version. Throws as List does, and "Cannot open
    // file <path>: <reason>" for a history that can't be read.
    std::vector<TEntryState> States(const std::string& entryFile) const;

    // The path of the entry's history file.
    std::string HistoryPath(const std::string& entryFile) const;

    // The content of one version, by its name as List gives it.
    std::string Read(const std::string& entryFile, const std::string& versionName) const;

    // Makes a version the entry's content, keeping the current content as a
    // version first (as Replace does), and the version's page the entry's.
    // The version itself stays. The new state is recorded as a restore with
    // the version's read time and source.
    void Restore(const std::string& entryFile, const std::string& versionName);

    // Renames the entry file and its versions folder together, and records
    // the rename in its history. Refuses, and changes nothing, when the new
    // name has an entry file or versions.
    void Rename(const std::string& entryFile, const std::string& newEntryFile);
    // The same for a writer that holds the folder's lock already.
    void RenameLocked(const std::string& entryFile, const std::string& newEntryFile);

    // Deletes the entry file by keeping its content (even empty) as its
    // newest version, then removing it. An entry file that is already gone
    // counts as deleted. Throws "Cannot delete file <path>: <reason>" when it
    // can't be removed (the version is kept all the same).
    void Delete(const std::string& entryFile);

    // The entries that have versions but no entry file, by file name.
    std::vector<TDeletedEntry> ListDeleted() const;

    // Writes the newest version of a deleted entry back as its entry file,
    // with that version's page, recorded as brought back with the version's
    // read time and source.
    // Refuses when the entry file exists or there is no version.
    void BringBack(const std::string& entryFile);

    // Removes a deleted entry for good: every file of its versions folder
    // (its pages first, then its versions, the newest last, so that a crash
    // part-way leaves it a deleted entry as it was listed), then the folder.
    // An entry without versions has nothing to remove. Throws "Cannot remove
    // <path> for good: " and the reason, having removed nothing, while the
    // entry file exists or the versions folder is no folder (a link).
    void RemoveDeleted(const std::string& entryFile);

    // Removes the temporary files a writer that crashed left behind (the
    // entry replace's, the versions' and the kept pages'), those older than
    // a minute, when no writer is at work in the folder. Called at start-up;
    // never throws.
    void RemoveLeftovers();

private:
    TEntryLock Lock(const std::string& entryFile, const std::string& failed) const;
    std::string KeepFailure(const std::string& entryFile) const;
    // The entry's page prepared to be kept (TKeptPages::KeepCurrent); none
    // without a page.
    std::optional<TPreparedReplace> PreparePage(const std::string& entryFile,
                                                const std::optional<std::string>& compressedPage) const;
    // Keep and Replace for a writer that holds the entry's lock. Replace
    // takes the new content and page prepared, and adds the folders whose
    // names it changed to `unsynced`, for the writer to sync once it lets
    // the lock go.
    TEntryVersion KeepLocked(const std::string& entryFile, std::string_view content);
    std::string ReplaceLocked(const std::string& entryFile, TPreparedReplace& entry, std::optional<TPreparedReplace>& page,
                       const TStateSource& source, const std::string& note, std::vector<std::string>& unsynced);
    void ReplaceLocked(const std::string& entryFile, std::string_view content,
                       const std::optional<std::string>& compressedPage, const TStateSource& source,
                       const std::string& note, std::vector<std::string>& unsynced);
    // Appends a record to the entry's history, making its folders first.
    void Record(const std::string& entryFile, const THistoryRecord& record, std::vector<std::string>& unsynced);
    // The source a state of the entry came from, to take it back.
    TStateSource SourceOf(const std::string& entryFile, const std::string& versionName, TKeptCause cause) const;

    std::string Folder;
};
