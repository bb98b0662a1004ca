/*
 * Commits the folder as it is now into its history repository. It takes the folder lock, reads the
 * newest commit's tree as a map of names to blob ids, hashes each current file, and writes only
 * the blobs whose ids differ. All current files go into a fresh tree. Names that were in the old
 * tree but are gone now count as removed. When the new tree equals the old one, no commit is made
 * unless evenUnchanged is set. Otherwise each changed entry's last history record shapes the
 * message and the author time, and the commit moves the branch with the old head as its parent.
 */
#include "git/HistoryCommit.h"

#include "config/Sipura.h"
#include "files/FileReplace.h"
#include "fleet/AdapterList.h"
#include "git/HistoryRepository.h"
#include "history/StateChanges.h"
#include "store/EntryLock.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "text/Printable.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// The files of the folder that go into the tree: its entry files and the
// adapter list.
std::vector<std::string> FolderFiles(const std::string& folder)
{
    // Only regular files whose name ends with EntryExtension, is longer than it and has no leading
    // dot, plus the adapter list, are kept. They are sorted so the caller meets them in name
    // order.
    std::vector<std::string> files;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        throw std::runtime_error("Cannot read folder " + folder);
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        const bool entry = name.size() > EntryExtension.size() && name.ends_with(EntryExtension) && name[0] != '.';
        if (!entry && name != AdapterListFile)
            continue;
        struct stat status {};
        // lstat does not follow links, so a symbolic link or a folder with a matching name is
        // skipped. So is a file that vanished after the listing.
        if (::lstat((folder + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode))
            files.push_back(name);
    }
    ::closedir(listing);
    std::sort(files.begin(), files.end());
    return files;
}

std::string HostName()
{
    char name[256] = {};
    // One byte is kept back so the name stays terminated even when it is cut short. A failed call
    // or an empty name gives "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    return name;
}

// The entry's last history record, where it tells of `content` (or of the
// rename or delete that made the entry as it is).
std::optional<THistoryRecord> LastRecord(const TEntryVersions& store, const std::string& entryFile)
{
    // A missing or unreadable history file counts as no record, so the entry is still committed,
    // only without its source or trailer.
    try {
        auto records = ReadHistory(store.HistoryPath(entryFile));
        if (records.empty())
            return std::nullopt;
        return records.back();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string EntryName(const std::string& file)
{
    // A name without EntryExtension is shown whole.
    return Printable(file.ends_with(EntryExtension) ? file.substr(0, file.size() - EntryExtension.size()) : file);
}

// "backup from 192.168.1.20, MAC 00:0E:08:AA:BB:CC, read 2026-12-16T02:00:07Z"
std::string SourceText(const THistoryRecord& record)
{
    // Each part is added only when the record has it: a record with only a cause gives just the
    // cause.
    std::string text = Printable(record.Cause);
    if (!record.Address.empty())
        text += " from " + Printable(record.Address);
    if (!record.Mac.empty())
        text += ", MAC " + Printable(record.Mac);
    if (record.Read)
        text += ", read " + HistoryTime(*record.Read);
    return text;
}

// One changed entry of the commit being made.
struct TChangedFile {
    std::string File;
    std::optional<git_oid> Before;  // none: new
    std::optional<git_oid> After;   // none: removed
    std::string Content;
};

} // namespace

// With OfAdapters 1 and 0 changed this gives "What: 0 of 1 adapter changed". Without OfAdapters it
// is What alone.
std::string TitleLine(const THistoryTitle& title, std::size_t changed)
{
    if (!title.OfAdapters)
        return title.What;
    return title.What + ": " + std::to_string(changed) + " of " + std::to_string(*title.OfAdapters)
           + (*title.OfAdapters == 1 ? " adapter" : " adapters") + " changed";
}

THistoryCommit CommitFolder(const std::string& folder, const THistoryTitle& title, bool evenUnchanged)
{
    // Every failure below, from the lock, the files or libgit2, is rethrown with this prefix.
    const std::string failed = "Cannot commit the history: ";
    try {
        const THistoryRepository repository(HistoryRepositoryPath(folder));
        git_repository* repo = repository.Get();
        // One writer of the folder at a time: the files read are those one
        // command left, and two commits never race for the branch.
        const TEntryLock lock(folder, std::string(HistoryRepositoryName), "Cannot lock the folder");
        // A branch lock older than a minute was left by a program killed
        // while it moved the branch: nobody else moves it under this lock.
        const std::string branchLock = HistoryRepositoryPath(folder) + "/" + HistoryBranchRef + ".lock";
        // The lock is removed only when its modification time is more than 60 seconds old. One
        // written at second t is kept at t+60 and removed at t+61.
        struct stat lockStatus {};
        if (::stat(branchLock.c_str(), &lockStatus) == 0 && lockStatus.st_mtime + 60 < ::time(nullptr))
            ::unlink(branchLock.c_str());

        // Without a head, this is the first commit: headTree stays null, TreeFiles gives an empty
        // map, and every file is new.
        const TGitCommitPtr head = repository.Head();
        git_tree* headTree = nullptr;
        if (head)
            GitCheck(git_commit_tree(&headTree, head.get()), "Cannot read the newest commit");
        // Owning the tree here frees it on every exit, thrown or returned.
        const TGitTreePtr oldTree(headTree);
        const std::map<std::string, git_oid> before = TreeFiles(headTree);

        git_odb* odbOpened = nullptr;
        GitCheck(git_repository_odb(&odbOpened, repo), "Cannot open the objects");
        const TGitOdbPtr odb(odbOpened);
        git_treebuilder* builderMade = nullptr;
        // The builder starts empty, so the tree holds only what the loop inserts. A file no longer
        // in the folder drops out of it by being left out.
        GitCheck(git_treebuilder_new(&builderMade, repo, nullptr), "Cannot build a tree");
        const TGitTreeBuilderPtr builder(builderMade);

        std::vector<TChangedFile> changed;
        bool listChanged = false;
        std::set<std::string> present;
        for (const std::string& file : FolderFiles(folder)) {
            std::string content;
            try {
                // A file that cannot be read is left out of present and of the tree. If the old
                // tree had it, the loop below counts it as removed.
                content = ReadWholeFile(folder + "/" + file);
            } catch (const std::exception&) {
                continue;  // removed meanwhile
            }
            present.insert(file);
            git_oid id;
            // Hashing computes the blob id without storing anything, so an unchanged file costs no
            // write.
            GitCheck(git_odb_hash(&id, content.data(), content.size(), GIT_OBJECT_BLOB), "Cannot hash " + file);
            const auto old = before.find(file);
            const bool same = old != before.end() && git_oid_equal(&old->second, &id);
            if (!same) {
                GitCheck(git_odb_write(&id, odb.get(), content.data(), content.size(), GIT_OBJECT_BLOB),
                         "Cannot write " + file);
                // A change of the adapter list is not counted among the changed entries or in the
                // title; it only sets listChanged.
                if (file != AdapterListFile)
                    changed.push_back({file, old == before.end() ? std::nullopt : std::optional(old->second), id,
                                       std::move(content)});
                else
                    listChanged = true;
            }
            // Every present file goes into the tree, changed or not, with the id computed above.
            GitCheck(git_treebuilder_insert(nullptr, builder.get(), file.c_str(), &id, GIT_FILEMODE_BLOB),
                     "Cannot add " + file);
        }
        // Names in the old tree that are missing now become removals with only Before set.
        for (const auto& [file, id] : before) {
            if (present.contains(file))
                continue;
            if (file != AdapterListFile)
                changed.push_back({file, id, std::nullopt, {}});
            else
                listChanged = true;
        }
        // Sorting by name puts removals among the other entries, so the body and the trailers read
        // in name order.
        std::sort(changed.begin(), changed.end(),
                  [](const TChangedFile& a, const TChangedFile& b) { return a.File < b.File; });

        git_oid treeId;
        GitCheck(git_treebuilder_write(&treeId, builder.get()), "Cannot write the tree");
        THistoryCommit result;
        result.Changed = changed.size();
        result.Title = TitleLine(title, changed.size());
        // Equal tree ids mean equal contents, so no commit is needed. Made stays false, but
        // Changed and Title are still filled. With no old tree, a commit is always made.
        if (!evenUnchanged && oldTree && git_oid_equal(&treeId, git_tree_id(oldTree.get())))
            return result;

        // The message: what happened, each adapter's change, the trailers.
        const TEntryVersions store(folder);
        const TKeptPages pages(folder);
        std::string body, trailers;
        auto readTime = std::chrono::sys_seconds{};
        // An entry renamed is told once, under its new name.
        std::map<std::string, std::optional<THistoryRecord>> records;
        std::set<std::string> renamedFrom;
        for (const TChangedFile& change : changed) {
            auto record = LastRecord(store, change.File);
            // A present entry whose last record is a rename names its old file in Note. When that
            // old file was in the old tree and is gone now, its removal is folded into this entry.
            // If the new file's record says it was renamed from the old one, the old one's removal
            // line is skipped and the new one reads "renamed from" the old name.
            if (change.After && record && record->Cause == "rename" && !record->Note.empty()
                && !present.contains(record->Note) && before.contains(record->Note))
                renamedFrom.insert(record->Note);
            records[change.File] = std::move(record);
        }
        for (const TChangedFile& change : changed) {
            if (!change.After && renamedFrom.contains(change.File))
                continue;
            const auto& record = records[change.File];
            // The record tells of this state where it made this content, or
            // where it removed or renamed the entry.
            const bool told = record
                              && (change.After ? record->State == ContentHash(change.Content) || record->Cause == "rename"
                                               : record->Cause == "delete" || record->Cause == "rename");
            std::string head = EntryName(change.File) + ": ";
            // "deleted" needs a delete record. A file gone with no such record is "removed".
            if (!change.After)
                head += told && record->Cause == "delete" ? "deleted" : "removed";
            else if (told && record->Cause == "rename" && renamedFrom.contains(record->Note))
                head += "renamed from " + EntryName(record->Note);
            else if (!change.Before)
                head += "new";
            else
                head += "changed";
            // Only records of a read carry a source; rename and delete records add none.
            if (told && record->Cause != "rename" && record->Cause != "delete")
                head += ", " + SourceText(*record);
            body += head + "\n";
            // Setting changes are listed only when both an old and a new blob exist. New and
            // removed entries get just their line.
            if (change.After && change.Before) {
                std::optional<std::string> page;
                try {
                    page = pages.Current(change.File);
                } catch (const std::exception&) {
                }
                // A failure to compare settings costs only this note, not the whole commit.
                try {
                    for (const auto& setting :
                         SettingChanges(BlobText(repo, *change.Before), change.Content, page))
                        body += "  " + Printable(SettingChangeText(setting)) + "\n";
                } catch (const std::exception&) {
                    body += "  (its settings can't be read)\n";
                }
            }
            if (told) {
                trailers += StateTrailerLine(change.File, *record) + "\n";
                // The author time becomes the newest read time among the present entries' counted
                // records. Removed entries never move it.
                if (record->Read && change.After && *record->Read > readTime)
                    readTime = *record->Read;
            }
        }
        // With no read time found, for example when only the adapter list changed, the current
        // time floored to whole seconds is used.
        if (readTime == std::chrono::sys_seconds{})
            readTime = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        std::string message = result.Title + "\n";
        // The adapter list is told after all entries: removed if absent now, changed if the old
        // tree had it, new otherwise.
        if (listChanged)
            body += std::string(AdapterListFile)
                    + (!present.contains(std::string(AdapterListFile)) ? ": removed\n"
                       : before.contains(std::string(AdapterListFile)) ? ": changed\n"
                                                                        : ": new\n");
        // The message is the title, a blank line, the body, a blank line, then the trailers.
        // HistoryLog relies on this layout to split the body from the title and drop the trailers.
        if (!body.empty())
            message += "\n" + body;
        if (!trailers.empty())
            message += "\n" + trailers;

        const std::string email = "dovrani@" + HostName();
        git_signature* authorMade = nullptr;
        // The author time is the read time in UTC (offset 0); the committer time is the moment of
        // committing. HistoryLog reports the author time.
        GitCheck(git_signature_new(&authorMade, "Dovrani", email.c_str(), readTime.time_since_epoch().count(), 0),
                 "Cannot sign the commit");
        const TGitSignaturePtr author(authorMade);
        git_signature* committerMade = nullptr;
        GitCheck(git_signature_now(&committerMade, "Dovrani", email.c_str()), "Cannot sign the commit");
        const TGitSignaturePtr committer(committerMade);
        git_tree* treeMade = nullptr;
        GitCheck(git_tree_lookup(&treeMade, repo, &treeId), "Cannot read the tree");
        const TGitTreePtr tree(treeMade);
        // With no head the parent count is 0, so the null in the array is never read.
        const git_commit* parents[] = {head.get()};
        git_oid commitId;
        GitCheck(git_commit_create(&commitId, repo, HistoryBranchRef, author.get(), committer.get(), nullptr,
                                   message.c_str(), tree.get(), head ? 1 : 0, parents),
                 "Cannot write the commit");
        result.Made = true;
        result.Id = GitIdText(commitId);
        return result;
    } catch (const std::exception& e) {
        // The folder's files are only read above, so a failure leaves them as they were.
        throw std::runtime_error(failed + e.what());
    }
}
