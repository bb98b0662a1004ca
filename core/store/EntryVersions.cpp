// The versions store: one folder of versions per entry file under the
// versions folder, each version written once under a name that is never
// taken twice, and made durable before anything relies on it.
#include "store/EntryVersions.h"
#include "store/EntryPaths.h"

#include "store/EntryLock.h"
#include "store/KeptPages.h"

#include "files/FileDescriptor.h"
#include "files/FileError.h"
#include "files/FileReplace.h"
#include "config/Sipura.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

// The text of the error in errno, for the reason part of a message.
std::string Reason(int error)
{
    return std::generic_category().message(error);
}

bool Exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Removes a file on the way out of the scope.
struct TRemoveOnExit {
    const std::string& Path;
    ~TRemoveOnExit() { ::unlink(Path.c_str()); }
};

// Creates `folder` (mode 0700: versions can hold credentials) unless it is
// there, syncing its parent when it was created. Returns errno, 0 when done.
int MakeFolder(const std::string& folder, const std::string& parent)
{
    if (::mkdir(folder.c_str(), 0700) != 0) {
        if (errno != EEXIST)
            return errno;
        struct stat status;
        return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    }
    return SyncFolder(parent) ? 0 : errno;
}

// Renames without replacing anything at `to`, also where the file system
// can't be asked for that in one call.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Version names: the time in UTC as YYYYMMDDTHHMMSSZ, "-", a counter of at
// least four digits, and the entry extension.
constexpr std::size_t StampLength = 16;

std::string Stamp(std::chrono::sys_seconds time)
{
    const std::time_t seconds = time.time_since_epoch().count();
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string VersionName(const std::string& stamp, unsigned long counter)
{
    char text[32];
    std::snprintf(text, sizeof text, "-%04lu", counter);
    return stamp + text + std::string(EntryExtension);
}

struct ParsedName {
    std::string Stamp;
    unsigned long Counter = 0;
    std::chrono::sys_seconds Time;
};

bool Digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits)
{
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// The parts of a version name; nothing for any other file.
std::optional<ParsedName> ParseVersionName(std::string_view name)
{
    if (name.size() <= StampLength + 1 + EntryExtension.size()
        || name.substr(name.size() - EntryExtension.size()) != EntryExtension)
        return std::nullopt;
    const std::string_view stamp = name.substr(0, StampLength);
    const std::string_view counter = name.substr(StampLength + 1, name.size() - EntryExtension.size() - StampLength - 1);
    if (!Digits(stamp.substr(0, 8)) || stamp[8] != 'T' || !Digits(stamp.substr(9, 6)) || stamp[15] != 'Z'
        || name[StampLength] != '-' || !Digits(counter) || counter.size() > 18)
        return std::nullopt;

    using namespace std::chrono;
    const year_month_day date{year(Number(stamp.substr(0, 4))), month(Number(stamp.substr(4, 2))),
                              day(Number(stamp.substr(6, 2)))};
    const int hour = Number(stamp.substr(9, 2)), minute = Number(stamp.substr(11, 2)),
              second = Number(stamp.substr(13, 2));
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    ParsedName parsed;
    parsed.Stamp = std::string(stamp);
    parsed.Counter = std::stoul(std::string(counter));
    parsed.Time = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return parsed;
}

bool Newer(const ParsedName& a, const ParsedName& b)
{
    return a.Stamp != b.Stamp ? a.Stamp > b.Stamp : a.Counter > b.Counter;
}

// The version names in a folder, newest first. Returns errno (0 when read;
// ENOENT when there is no such folder).
int ReadVersionNames(const std::string& folder, std::vector<std::pair<ParsedName, std::string>>& names)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(listing);
        if (!item) {
            error = errno;
            break;
        }
        if (auto parsed = ParseVersionName(item->d_name))
            names.emplace_back(std::move(*parsed), item->d_name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return Newer(a.first, b.first); });
    return error;
}

// Syncs the folders a writer changed while it held the lock, each once.
void SyncFolders(std::vector<std::string> folders)
{
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const auto& folder : folders)
        if (!folder.empty())
            SyncFolder(folder);
}

} // namespace

bool IsTemporaryName(std::string_view name, std::string_view prefix)
{
    constexpr std::size_t Added = 6;  // what mkstemp puts for "XXXXXX"
    if (name.size() != prefix.size() + Added || !name.starts_with(prefix))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::string TemporaryNameProblem(std::string_view name)
{
    if (name.starts_with(ReplacingPrefix) || name.starts_with(KeepingPrefix))
        return "A name can't begin with \"" + std::string(ReplacingPrefix) + "\" or \"" + std::string(KeepingPrefix)
               + "\": such names are kept for files being written";
    return {};
}

TEntryVersions::TEntryVersions(std::string folder) : Folder(std::move(folder)) {}

std::string TEntryVersions::EntryPath(const std::string& entryFile) const
{
    return EntryPathsOfFile(Folder, entryFile).Entry;
}

std::string TEntryVersions::VersionsPath(const std::string& entryFile) const
{
    return EntryPathsOfFile(Folder, entryFile).Versions;
}

TEntryLock TEntryVersions::Lock(const std::string& entryFile, const std::string& failed) const
{
    return TEntryLock(Folder, entryFile, failed);
}

std::string TEntryVersions::KeepFailure(const std::string& entryFile) const
{
    return "Cannot keep a version of " + EntryPath(entryFile) + ": ";
}

TEntryVersion TEntryVersions::Keep(const std::string& entryFile, std::string_view content)
{
    const TEntryLock lock = Lock(entryFile, KeepFailure(entryFile));
    return KeepLocked(entryFile, content);
}

TEntryVersion TEntryVersions::KeepLocked(const std::string& entryFile, std::string_view content)
{
    const std::string versions = JoinPath(Folder, VersionsFolder);
    const std::string folder = VersionsPath(entryFile);
    const std::string failed = KeepFailure(entryFile);

    if (int error = MakeFolder(versions, Folder))
        throw std::runtime_error(failed + "cannot create folder " + versions + " (" + Reason(error) + ")");
    if (int error = MakeFolder(folder, versions))
        throw std::runtime_error(failed + "cannot create folder " + folder + " (" + Reason(error) + ")");

    // The newest name so far decides the next one, so that names keep the
    // order versions were kept in even where the clock has been set back.
    std::vector<std::pair<ParsedName, std::string>> names;
    if (int error = ReadVersionNames(folder, names))
        throw std::runtime_error(failed + "cannot read folder " + folder + " (" + Reason(error) + ")");
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::string stamp = Stamp(now);
    unsigned long counter = 1;
    if (!names.empty() && names.front().first.Stamp >= stamp) {
        stamp = names.front().first.Stamp;
        counter = names.front().first.Counter + 1;
    }

    // Written whole under a name of its own first, so that a version name
    // never holds less than the version, even after a crash.
    std::string temporary = JoinPath(folder, std::string(KeepingPrefix) + "XXXXXX");
    TFileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.Opened())
        throw std::runtime_error(failed + "cannot create file " + temporary + " (" + Reason(errno) + ")");
    const TRemoveOnExit removeTemporary{temporary};
    if (!WriteAll(file.Get(), content) || !SyncFile(file.Get()) || !file.Close())
        throw std::runtime_error(failed + "cannot write file " + temporary + " (" + Reason(errno) + ")");

    // Linked in under a name no other version has: a name taken meanwhile
    // is skipped.
    std::string name, path;
    for (;; ++counter) {
        name = VersionName(stamp, counter);
        path = JoinPath(folder, name);
        if (::link(temporary.c_str(), path.c_str()) == 0 || errno != EEXIST)
            break;
    }
    if (!Exists(path))
        throw std::runtime_error(failed + "cannot create file " + path + " (" + Reason(errno) + ")");
    // The content kept is the entry's, so the entry's page goes with it.
    TKeptPages(Folder).MoveCurrentToVersion(entryFile, name);
    if (!SyncFolder(folder))
        throw std::runtime_error(failed + "cannot sync folder " + folder + " (" + Reason(errno) + ")");

    return {name, path, ParseVersionName(name)->Time};
}

std::string TEntryVersions::Replace(const std::string& entryFile, std::string_view content,
                                    const std::optional<std::string>& compressedPage, const TStateSource& source)
{
    // Written and synced before the lock is taken, so that writers of other
    // entries in the folder wait only for reads and renames.
    TPreparedReplace entry(EntryPath(entryFile), content);
    std::optional<TPreparedReplace> page = PreparePage(entryFile, compressedPage);
    std::vector<std::string> unsynced;
    std::string before;
    {
        const TEntryLock lock = Lock(entryFile, KeepFailure(entryFile));
        before = ReplaceLocked(entryFile, entry, page, source, {}, unsynced);
    }
    SyncFolders(unsynced);
    return before;
}

std::optional<TPreparedReplace> TEntryVersions::PreparePage(const std::string& entryFile,
                                                            const std::optional<std::string>& compressedPage) const
{
    if (!compressedPage)
        return std::nullopt;
    const TKeptPages pages(Folder);
    return std::optional<TPreparedReplace>(std::in_place, pages.CurrentPath(entryFile), *compressedPage,
                                           pages.PrepareFolders(entryFile));
}

void TEntryVersions::ReplaceLocked(const std::string& entryFile, std::string_view content,
                                   const std::optional<std::string>& compressedPage, const TStateSource& source,
                                   const std::string& note, std::vector<std::string>& unsynced)
{
    TPreparedReplace entry(EntryPath(entryFile), content);
    std::optional<TPreparedReplace> page = PreparePage(entryFile, compressedPage);
    ReplaceLocked(entryFile, entry, page, source, note, unsynced);
}

std::string TEntryVersions::ReplaceLocked(const std::string& entryFile, TPreparedReplace& entry,
                                   std::optional<TPreparedReplace>& page, const TStateSource& source,
                                   const std::string& note, std::vector<std::string>& unsynced)
{
    const std::string path = EntryPath(entryFile);
    // An entry that can't be written is refused before its content goes to
    // a version and its page with it: a refused replace changes nothing.
    entry.CheckWritable();
    // Only a regular file holds content to lose; anything else standing in
    // its place (a folder, a FIFO) is left to the replace to refuse.
    std::string previous, before;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            unsynced.push_back(entry.Commit());
            return {};
        }
        previous = ReadWholeFile(path);
        if (!previous.empty() && previous != entry.Content())
            before = KeepLocked(entryFile, previous).Name;
    } else if (errno != ENOENT) {
        throw std::runtime_error(FileError("Cannot open file " + path, errno));
    }
    unsynced.push_back(entry.Commit());
    if (page)
        TKeptPages(Folder).KeepCurrent(entryFile, *page, unsynced);
    // Recorded once the content it tells of is in place: a record never
    // tells of a state the entry did not take.
    if (previous == entry.Content())
        return before;
    THistoryRecord record;
    record.Kept = source.Kept.value_or(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    record.Read = source.Read;
    record.Cause = CauseWord(source.Cause);
    record.State = ContentHash(entry.Content());
    if (!before.empty()) {
        record.Before = before;
        record.BeforeState = ContentHash(previous);
    }
    record.Address = source.Address;
    record.Mac = source.Mac;
    record.Note = note;
    Record(entryFile, record, unsynced);
    return before;
}

std::string TEntryVersions::HistoryPath(const std::string& entryFile) const
{
    return EntryPathsOfFile(Folder, entryFile).History;
}

void TEntryVersions::Record(const std::string& entryFile, const THistoryRecord& record,
                            std::vector<std::string>& unsynced)
{
    const std::string versions = JoinPath(Folder, VersionsFolder);
    const std::string folder = VersionsPath(entryFile);
    const std::string failed = "Cannot write the history " + HistoryPath(entryFile) + ": ";
    if (int error = MakeFolder(versions, Folder))
        throw std::runtime_error(failed + "cannot create folder " + versions + " (" + Reason(error) + ")");
    if (int error = MakeFolder(folder, versions))
        throw std::runtime_error(failed + "cannot create folder " + folder + " (" + Reason(error) + ")");
    AppendHistory(HistoryPath(entryFile), record);
    unsynced.push_back(folder);
}

namespace {

std::chrono::sys_seconds FileTime(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return std::chrono::sys_seconds(std::chrono::seconds(status.st_mtime));
}

} // namespace

std::vector<TEntryState> TEntryVersions::States(const std::string& entryFile) const
{
    const std::vector<TEntryVersion> versions = List(entryFile);
    const std::vector<THistoryRecord> records = ReadHistory(HistoryPath(entryFile));

    // Each record's BEFORE names the version its content went to; the
    // record that made that content is the newest one before it with the
    // same hash (a record lost to a crash leaves its state untold, never
    // told as another's).
    std::map<std::string, std::size_t, std::less<>> latestOfState;
    std::map<std::string, std::size_t, std::less<>> ofVersion;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record.Before.empty())
            if (auto made = latestOfState.find(record.BeforeState); made != latestOfState.end())
                ofVersion[record.Before] = made->second;
        if (!record.State.empty())
            latestOfState[record.State] = i;
    }

    std::vector<TEntryState> states;
    states.reserve(versions.size() + 1);
    const std::string entryPath = EntryPath(entryFile);
    struct stat status {};
    if (::stat(entryPath.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        TEntryState& now = states.emplace_back();
        now.Path = entryPath;
        if (auto made = latestOfState.find(ContentHash(ReadWholeFile(entryPath))); made != latestOfState.end())
            now.Record = records[made->second];
    }
    for (const auto& version : versions) {
        TEntryState& state = states.emplace_back();
        state.Version = version.Name;
        state.Path = version.Path;
        state.Replaced = version.Time;
        if (auto made = ofVersion.find(version.Name); made != ofVersion.end())
            state.Record = records[made->second];
    }
    // Where no record tells, a state came in when the one before it was
    // kept as a version, and was read about then.
    for (std::size_t i = 0; i < states.size(); ++i) {
        TEntryState& state = states[i];
        const std::chrono::sys_seconds fileTime = FileTime(state.Path);
        if (state.Record) {
            state.Since = state.Record->Kept;
            state.Read = state.Record->Read.value_or(state.Since);
        } else {
            state.Since = i + 1 < states.size() ? versions[i + 1 - (states.size() - versions.size())].Time : fileTime;
            state.Read = fileTime;
        }
    }
    return states;
}

TStateSource TEntryVersions::SourceOf(const std::string& entryFile, const std::string& versionName,
                                      TKeptCause cause) const
{
    TStateSource source;
    source.Cause = cause;
    for (const auto& state : States(entryFile))
        if (state.Version == versionName) {
            source.Read = state.Read;
            if (state.Record) {
                source.Address = state.Record->Address;
                source.Mac = state.Record->Mac;
            }
            return source;
        }
    source.Read = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return source;
}

std::vector<TEntryVersion> TEntryVersions::List(const std::string& entryFile) const
{
    const std::string folder = VersionsPath(entryFile);
    std::vector<std::pair<ParsedName, std::string>> names;
    if (int error = ReadVersionNames(folder, names); error && error != ENOENT)
        throw std::runtime_error("Cannot open folder " + folder + " (" + Reason(error) + ")");
    std::vector<TEntryVersion> versions;
    versions.reserve(names.size());
    for (auto& [parsed, name] : names) {
        std::string path = JoinPath(folder, name);
        versions.push_back({std::move(name), std::move(path), parsed.Time});
    }
    return versions;
}

std::string TEntryVersions::Read(const std::string& entryFile, const std::string& versionName) const
{
    CheckEntryFile(versionName);
    return ReadWholeFile(JoinPath(VersionsPath(entryFile), versionName));
}

void TEntryVersions::Restore(const std::string& entryFile, const std::string& versionName)
{
    std::vector<std::string> unsynced;
    {
        const TEntryLock lock = Lock(entryFile, KeepFailure(entryFile));
        ReplaceLocked(entryFile, Read(entryFile, versionName),
                      TKeptPages(Folder).CompressedOfVersion(entryFile, versionName),
                      SourceOf(entryFile, versionName, TKeptCause::Restore), versionName, unsynced);
    }
    SyncFolders(unsynced);
}

void TEntryVersions::Rename(const std::string& entryFile, const std::string& newEntryFile)
{
    if (entryFile == newEntryFile)
        return;
    const TEntryLock lock = Lock(entryFile, "Cannot rename " + EntryPath(entryFile) + " to " + EntryPath(newEntryFile) + ": ");
    RenameLocked(entryFile, newEntryFile);
}

void TEntryVersions::RenameLocked(const std::string& entryFile, const std::string& newEntryFile)
{
    const std::string from = EntryPath(entryFile), to = EntryPath(newEntryFile);
    const std::string fromVersions = VersionsPath(entryFile), toVersions = VersionsPath(newEntryFile);
    if (entryFile == newEntryFile)
        return;
    const std::string failed = "Cannot rename " + from + " to " + to + ": ";

    const bool hasFile = Exists(from), hasVersions = Exists(fromVersions);
    if (!hasFile && !hasVersions)
        throw std::runtime_error(failed + "there is no such entry");
    if (Exists(to))
        throw std::runtime_error(failed + to + " exists");
    // An empty folder left for the new name holds nothing; one with anything
    // in it belongs to an entry of that name that was deleted.
    if (Exists(toVersions) && ::rmdir(toVersions.c_str()) != 0)
        throw std::runtime_error(failed + toVersions + " holds the versions of a deleted entry of that name");

    if (hasFile && !RenameNoReplace(from, to))
        throw std::runtime_error(failed + Reason(errno));
    if (hasVersions && !RenameNoReplace(fromVersions, toVersions)) {
        const int error = errno;
        if (hasFile)
            RenameNoReplace(to, from);
        throw std::runtime_error(failed + "cannot rename folder " + fromVersions + " (" + Reason(error) + ")");
    }
    // Both renames are done; syncing only hastens what the file system
    // does anyway, and a crash before it leaves the old names, both kept.
    SyncFolder(Folder);
    SyncFolder(JoinPath(Folder, VersionsFolder));
    // The history goes with the versions; a rename that could not be
    // recorded is still done.
    THistoryRecord record;
    record.Kept = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    record.Cause = CauseWord(TKeptCause::Rename);
    record.Note = entryFile;
    std::vector<std::string> unsynced;
    try {
        Record(newEntryFile, record, unsynced);
    } catch (const std::exception&) {
    }
    SyncFolders(unsynced);
}

void TEntryVersions::Delete(const std::string& entryFile)
{
    const std::string path = EntryPath(entryFile);
    if (!Exists(path))
        return;
    const TEntryLock lock = Lock(entryFile, "Cannot delete file " + path + ": ");
    if (!Exists(path))
        return;
    // A link that leads nowhere, or anything but a regular file, holds
    // nothing to keep.
    struct stat status;
    THistoryRecord record;
    record.Kept = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    record.Cause = CauseWord(TKeptCause::Delete);
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        const std::string content = ReadWholeFile(path);
        record.Before = KeepLocked(entryFile, content).Name;
        record.BeforeState = ContentHash(content);
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error(FileError("Cannot delete file " + path, errno));
    SyncFolder(Folder);
    std::vector<std::string> unsynced;
    Record(entryFile, record, unsynced);
    SyncFolders(unsynced);
}

std::vector<TDeletedEntry> TEntryVersions::ListDeleted() const
{
    const std::string versions = JoinPath(Folder, VersionsFolder);
    std::vector<std::string> files;
    if (DIR* listing = ::opendir(versions.c_str())) {
        while (const dirent* item = ::readdir(listing)) {
            const std::string name = item->d_name;
            struct stat status;
            if (name != "." && name != ".." && name != VersionsFolder
                && ::stat(JoinPath(versions, name).c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                files.push_back(name);
        }
        ::closedir(listing);
    } else if (errno != ENOENT) {
        throw std::runtime_error("Cannot open folder " + versions + " (" + Reason(errno) + ")");
    }
    std::sort(files.begin(), files.end());

    std::vector<TDeletedEntry> deleted;
    for (const auto& file : files) {
        if (Exists(EntryPath(file)))
            continue;
        auto kept = List(file);
        if (!kept.empty())
            deleted.push_back({file, std::move(kept.front())});
    }
    return deleted;
}

void TEntryVersions::BringBack(const std::string& entryFile)
{
    const std::string path = EntryPath(entryFile);
    std::vector<std::string> unsynced;
    {
        const TEntryLock lock = Lock(entryFile, "Cannot bring back " + path + ": ");
        if (Exists(path))
            throw std::runtime_error("Cannot bring back " + path + ": the file exists");
        const auto kept = List(entryFile);
        if (kept.empty())
            throw std::runtime_error("Cannot bring back " + path + ": it has no versions");
        // Through Replace, so that a file that appeared meanwhile is kept too.
        ReplaceLocked(entryFile, ReadWholeFile(kept.front().Path),
                      TKeptPages(Folder).CompressedOfVersion(entryFile, kept.front().Name),
                      SourceOf(entryFile, kept.front().Name, TKeptCause::BringBack), kept.front().Name, unsynced);
    }
    SyncFolders(unsynced);
}

void TEntryVersions::RemoveDeleted(const std::string& entryFile)
{
    const std::string path = EntryPath(entryFile);
    const std::string folder = VersionsPath(entryFile);
    const std::string failed = "Cannot remove " + path + " for good: ";
    {
        const TEntryLock lock = Lock(entryFile, failed);
        if (Exists(path))
            throw std::runtime_error(failed + "the entry file exists");
        // Opened without following a link: only the entry's own folder is
        // emptied, never one a link leads to.
        TFileDescriptor versions(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!versions.Opened()) {
            if (errno == ENOENT)
                return;
            throw std::runtime_error(failed + "cannot open folder " + folder + " (" + Reason(errno) + ")");
        }
        std::vector<std::string> others;
        std::vector<std::pair<ParsedName, std::string>> kept;
        DIR* listing = ::fdopendir(::dup(versions.Get()));
        if (!listing)
            throw std::runtime_error(failed + "cannot read folder " + folder + " (" + Reason(errno) + ")");
        while (const dirent* item = ::readdir(listing)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..")
                continue;
            if (auto parsed = ParseVersionName(name))
                kept.emplace_back(std::move(*parsed), name);
            else
                others.push_back(name);
        }
        ::closedir(listing);
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return Newer(b.first, a.first); });
        for (const auto& [parsed, name] : kept)
            others.push_back(name);
        for (const auto& name : others)
            if (::unlinkat(versions.Get(), name.c_str(), 0) != 0 && errno != ENOENT)
                throw std::runtime_error(failed + "cannot remove file " + JoinPath(folder, name) + " (" + Reason(errno)
                                         + ")");
        if (::rmdir(folder.c_str()) != 0 && errno != ENOENT)
            throw std::runtime_error(failed + "cannot remove folder " + folder + " (" + Reason(errno) + ")");
    }
    SyncFolder(JoinPath(Folder, VersionsFolder));
}

namespace {

// Removes the files in `folder` named as a writer's temporary files with
// `prefix` are, last changed more than a minute ago.
void RemoveOldFiles(const std::string& folder, std::string_view prefix)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const std::time_t aMinuteAgo = std::time(nullptr) - 60;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name = item->d_name;
        const std::string path = JoinPath(folder, name);
        struct stat status;
        if (IsTemporaryName(name, prefix) && ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
            && status.st_mtime < aMinuteAgo)
            ::unlink(path.c_str());
    }
    ::closedir(listing);
}

} // namespace

void TEntryVersions::RemoveLeftovers()
{
    const std::string versions = JoinPath(Folder, VersionsFolder);
    // Only while no writer is at work here; otherwise at the next start.
    const TStoreCleanupLock lock(Folder);
    if (!lock.Held())
        return;
    RemoveOldFiles(Folder, ReplacingPrefix);
    RemoveOldFiles(versions, ReplacingPrefix);  // kept pages are made here
    DIR* listing = ::opendir(versions.c_str());
    if (!listing)
        return;
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") {
            // Versions are kept under temporary names, kept pages replaced.
            RemoveOldFiles(JoinPath(versions, name), KeepingPrefix);
            RemoveOldFiles(JoinPath(versions, name), ReplacingPrefix);
        }
    }
    ::closedir(listing);
}
