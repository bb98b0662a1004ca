#include "fleet/EntryRename.h"

#include "config/Sipura.h"
#include "fleet/AdapterList.h"
#include "files/FileError.h"
#include "files/FileReplace.h"
#include "store/EntryLock.h"
#include "store/EntryVersions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

namespace {

std::string JournalPath(const std::string& folder)
{
    return folder + "/" + RenameJournalFile;
}

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The entry name of an entry file; empty for a file of another extension.
std::string EntryNameOf(const std::string& entryFile)
{
    const std::size_t size = EntryExtension.size();
    if (entryFile.size() <= size || entryFile.compare(entryFile.size() - size, size, EntryExtension) != 0)
        return {};
    return entryFile.substr(0, entryFile.size() - size);
}

struct TJournal {
    std::string From;
    std::string To;
};

// The journal: the two entry file names, each ended by a NUL byte, which
// no file name holds. Nothing, for a journal cut short.
std::optional<TJournal> ReadJournal(const std::string& folder)
{
    std::string text;
    try {
        text = ReadWholeFile(JournalPath(folder));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::size_t first = text.find('\0');
    const std::size_t second = first == std::string::npos ? first : text.find('\0', first + 1);
    if (second == std::string::npos || second + 1 != text.size() || first == 0 || second == first + 1)
        return std::nullopt;
    return TJournal{text.substr(0, first), text.substr(first + 1, second - first - 1)};
}

void RemoveJournal(const std::string& folder)
{
    ::unlink(JournalPath(folder).c_str());
    SyncFolder(folder);
}

// The list's line, renamed where it still names the old entry.
void RenameListLine(const std::string& folder, const std::string& from, const std::string& to)
{
    const std::string oldName = EntryNameOf(from), newName = EntryNameOf(to);
    if (oldName.empty() || newName.empty())
        return;
    EditAdapterListLocked(folder, [&](TAdapterList& list) { list.Rename(oldName, newName); });
}

// Finishes the rename the journal names, step by step where each is not
// done yet; for a writer that holds the folder's lock.
void FinishRenameLocked(const std::string& folder)
{
    const std::optional<TJournal> journal = ReadJournal(folder);
    if (!journal) {
        // None, or one cut short before the first step: nothing was renamed.
        if (Exists(JournalPath(folder)))
            RemoveJournal(folder);
        return;
    }
    const TEntryPaths from = EntryPathsOfFile(folder, journal->From), to = EntryPathsOfFile(folder, journal->To);
    const auto move = [](const std::string& from, const std::string& to) {
        if (Exists(from) && !Exists(to) && std::rename(from.c_str(), to.c_str()) != 0)
            throw std::runtime_error(FileError("Cannot finish renaming " + from + " to " + to, errno));
    };
    move(from.Entry, to.Entry);
    move(from.Versions, to.Versions);
    SyncFolder(folder);
    SyncFolder(folder + "/" + std::string(VersionsFolder));
    try {
        RenameListLine(folder, journal->From, journal->To);
    } catch (const TAdapterListError&) {
        // The list names the new entry already: that step was done.
    }
    RemoveJournal(folder);
}

} // namespace

void RenameEntryAndAdapter(const std::string& folder, const std::string& entryFile, const std::string& newEntryFile)
{
    const std::string where = folder.empty() ? "." : folder;
    TEntryVersions store(where);
    if (entryFile == newEntryFile)
        return;
    const std::string failed = "Cannot rename " + store.EntryPath(entryFile) + " to " + store.EntryPath(newEntryFile) + ": ";
    const TEntryLock lock(where, entryFile, failed);
    FinishRenameLocked(where);

    // The list is checked before anything moves: a name it holds already
    // is refused as a name with an entry file is.
    const std::string oldName = EntryNameOf(entryFile), newName = EntryNameOf(newEntryFile);
    bool listed = false;
    if (!oldName.empty() && !newName.empty()) {
        const std::optional<TAdapterList> list = TAdapterList::ReadOfFolder(where);
        if (list && list->Find(oldName)) {
            listed = true;
            TAdapterList trial = *list;
            try {
                trial.Rename(oldName, newName);
            } catch (const TAdapterListError& e) {
                throw std::runtime_error(failed + e.what());
            }
        }
    }
    // A listed adapter not backed up yet has its line alone to rename, one
    // step that needs no journal; a new name with an entry or versions is
    // refused as the store refuses it.
    const TEntryPaths from = EntryPathsOfFile(where, entryFile), to = EntryPathsOfFile(where, newEntryFile);
    if (listed && !Exists(from.Entry) && !Exists(from.Versions)) {
        if (Exists(to.Entry) || Exists(to.Versions))
            throw std::runtime_error(failed + (Exists(to.Entry) ? to.Entry : to.Versions) + " exists");
        RenameListLine(where, entryFile, newEntryFile);
        return;
    }
    try {
        ReplaceFileContent(JournalPath(where), entryFile + '\0' + newEntryFile + '\0');
    } catch (const std::exception& e) {
        throw std::runtime_error(failed + e.what());
    }
    try {
        store.RenameLocked(entryFile, newEntryFile);
    } catch (...) {
        // Refused before anything moved.
        RemoveJournal(where);
        throw;
    }
    // From here on the journal finishes the rename, now or at the next start.
    FinishRenameLocked(where);
}

void RecoverFolder(const std::string& folder)
{
    const std::string where = folder.empty() ? "." : folder;
    if (Exists(JournalPath(where))) {
        const TStoreCleanupLock lock(where);
        if (lock.Held())
            FinishRenameLocked(where);
    }
    TEntryVersions(where).RemoveLeftovers();
}
