/*
 * Rebuilds a folder from a history repository. It first checks that the target holds nothing of a
 * folder's own, then makes a bare repository there and fetches the source's main branch into it.
 * It then replays the first-parent commits, oldest first, into the entry store. Between commits, a
 * map of file names to blob ids stands for the previous tree, so only files whose blob changed
 * become new states. Trailer renames move an entry's history before that comparison, and files
 * gone from the tree are deleted after it.
 */
#include "git/HistoryRestore.h"

#include "config/Sipura.h"
#include "files/FileReplace.h"
#include "fleet/AdapterList.h"
#include "git/HistoryRepository.h"
#include "git/RemoteLogin.h"
#include "store/EntryVersions.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Why `folder` can't take a folder brought back; empty when it can.
std::string FolderProblem(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    // A missing folder is accepted because it is made later; any other failure to open it is
    // reported with the system's reason.
    if (!listing)
        return errno == ENOENT ? std::string() : folder + ": " + std::strerror(errno);
    std::string problem;
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        // A dot-file, or a name that is only the extension, does not count as an entry.
        if ((name.size() > EntryExtension.size() && name.ends_with(EntryExtension) && name[0] != '.')
            || name == VersionsFolder || name == HistoryRepositoryName || name == AdapterListFile) {
            problem = folder + " holds " + name + " already; name an empty or new folder";
            break;
        }
    }
    ::closedir(listing);
    return problem;
}

// The trailers of a commit message, by entry file.
std::map<std::string, THistoryRecord> Trailers(const char* message)
{
    std::map<std::string, THistoryRecord> records;
    std::string_view text = message ? message : "";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Each line is tried as a trailer; a later trailer for the same entry file replaces an
        // earlier one.
        if (auto trailer = ReadStateTrailer(text.substr(0, end)))
            records[trailer->first] = std::move(trailer->second);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return records;
}

bool IsEntryFile(const std::string& name)
{
    // A commit tree holds only entry files and Adapters.list, so anything but the list is an
    // entry.
    return name != AdapterListFile;
}

} // namespace

THistoryRestore RestoreHistory(const std::string& source, const std::string& folder)
{
    // ShownRemote keeps a user name or password in the source URL out of every error message.
    const std::string failed = "Cannot bring back the folder from " + ShownRemote(source) + ": ";
    if (const std::string problem = FolderProblem(folder); !problem.empty())
        throw std::runtime_error(failed + problem);
    // EEXIST is accepted because FolderProblem has already found that the existing folder holds
    // nothing that would block the restore.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(failed + "Cannot create folder " + folder + ": " + std::strerror(errno));
    try {
        THistoryRestore result;
        const std::string path = HistoryRepositoryPath(folder);
        {
            // A repository of its own whose remote is the source, its
            // branch fetched as it is there.
            TGitLibrary library;
            git_repository_init_options init = GIT_REPOSITORY_INIT_OPTIONS_INIT;
            // NO_REINIT makes the init fail rather than reuse a repository already at the path.
            init.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH | GIT_REPOSITORY_INIT_NO_REINIT;
            init.initial_head = "main";
            git_repository* made = nullptr;
            GitCheck(git_repository_init_ext(&made, path.c_str(), &init), "Cannot make " + path);
            const TGitRepositoryPtr repository(made);
            ::chmod(path.c_str(), 0700);
            git_remote* created = nullptr;
            GitCheck(git_remote_create(&created, made, HistoryRemoteName, source.c_str()), "Cannot name the remote");
            const TGitRemotePtr remote(created);
            TRemoteLogin login;
            git_fetch_options fetch = GIT_FETCH_OPTIONS_INIT;
            fetch.callbacks.credentials = GiveRemoteLogin;
            fetch.callbacks.payload = &login;
            // The source's main is written straight to the local refs/heads/main, so Head below
            // sees it.
            const std::string refspec = std::string(HistoryBranchRef) + ":" + HistoryBranchRef;
            char* refspecs[] = {const_cast<char*>(refspec.c_str())};
            const git_strarray specs = {refspecs, 1};
            GitCheck(git_remote_fetch(created, &specs, &fetch, nullptr), "Cannot fetch its branch main");
        }
        const THistoryRepository repository(path);
        git_repository* repo = repository.Get();
        const TGitCommitPtr head = repository.Head();
        if (!head)
            throw std::runtime_error("its branch main holds no commit");

        git_revwalk* walk = nullptr;
        GitCheck(git_revwalk_new(&walk, repo), "Cannot walk the history");
        const TGitRevwalkPtr walker(walk);
        // Reversed topological order gives parents before children. With first parents only,
        // commits reached solely through a merge's other parents are not replayed.
        git_revwalk_sorting(walk, GIT_SORT_TOPOLOGICAL | GIT_SORT_REVERSE);
        git_revwalk_simplify_first_parent(walk);
        GitCheck(git_revwalk_push(walk, git_commit_id(head.get())), "Cannot walk the history");

        // The folder is new: synced once, at the end.
        const TSyncAtEnd syncOnce(folder);
        TEntryVersions store(folder);
        // The previous commit's files by name with their blob ids; it starts empty, so every file
        // of the first commit becomes a state.
        std::map<std::string, git_oid> had;
        std::string list;
        for (git_oid id; git_revwalk_next(&id, walk) == 0;) {
            git_commit* found = nullptr;
            GitCheck(git_commit_lookup(&found, repo, &id), "Cannot read commit " + GitIdText(id));
            const TGitCommitPtr commit(found);
            git_tree* treeFound = nullptr;
            GitCheck(git_commit_tree(&treeFound, found), "Cannot read commit " + GitIdText(id));
            const TGitTreePtr tree(treeFound);
            std::map<std::string, git_oid> now = TreeFiles(treeFound);
            const auto records = Trailers(git_commit_message(found));
            const auto committed = std::chrono::sys_seconds(std::chrono::seconds(git_commit_author(found)->when.time));
            ++result.Commits;

            // Renames first, as the entry's history tells them.
            for (const auto& [file, record] : records) {
                // A rename trailer's Note holds the old name. Example: had {A.Sipura: x}, now
                // {B.Sipura: x}, and a Rename trailer for B.Sipura whose Note is A.Sipura. A's
                // history moves to B, had becomes {B.Sipura: x}, and B's unchanged blob then adds
                // no state.
                if (record.Cause != CauseWord(TKeptCause::Rename) || record.Note.empty())
                    continue;
                if (had.contains(record.Note) && !now.contains(record.Note) && !had.contains(file)
                    && now.contains(file)) {
                    store.Rename(record.Note, file);
                    had[file] = had[record.Note];
                    had.erase(record.Note);
                }
            }
            for (const auto& [file, blob] : now) {
                const auto old = had.find(file);
                if (old != had.end() && git_oid_equal(&old->second, &blob))
                    continue;
                if (!IsEntryFile(file)) {
                    // Only the text of the newest changed list is kept.
                    list = BlobText(repo, blob);
                    continue;
                }
                // Without a trailer, the state is a Backup whose times are the commit's author
                // time, with no address or MAC.
                TStateSource state{TKeptCause::Backup, committed, {}, {}, committed};
                if (const auto record = records.find(file); record != records.end()) {
                    const auto cause = CauseOfWord(record->second.Cause);
                    // A Rename or Delete cause, or an unknown word, leaves the cause as Backup.
                    if (cause && *cause != TKeptCause::Rename && *cause != TKeptCause::Delete)
                        state.Cause = *cause;
                    state.Read = record->second.Read.value_or(committed);
                    state.Address = record->second.Address;
                    state.Mac = record->second.Mac;
                    state.Kept = record->second.Kept;
                }
                store.Replace(file, BlobText(repo, blob), std::nullopt, state);
                ++result.States;
            }
            // This runs after the renames, so a renamed entry's old name is no longer in had and
            // is not deleted.
            for (const auto& [file, blob] : had)
                if (!now.contains(file) && IsEntryFile(file))
                    store.Delete(file);
            had = std::move(now);
        }
        for (const auto& [file, blob] : had)
            if (IsEntryFile(file))
                ++result.Entries;
        // An empty list in the newest commit still produces an empty file.
        if (!list.empty() || had.contains(std::string(AdapterListFile)))
            ReplaceFileContent(folder + "/" + std::string(AdapterListFile), list);
        return result;
    } catch (const std::exception& e) {
        throw std::runtime_error(failed + e.what());
    }
}
