/*
 * Locates, opens and creates a folder's bare history repository, and reads what the commits are
 * built from. It reads the branch tip, the blobs of a tree by name and a blob's text. It also
 * writes and parses the trailer lines that carry each entry's history record, and hides the login
 * part of a remote URL. InitHistory makes the repository, optionally names a remote, and then
 * makes the first commit through CommitFolder.
 */
#include "git/HistoryRepository.h"

#include "config/Sipura.h"
#include "fleet/AdapterList.h"
#include "git/HistoryCommit.h"

#include <sys/stat.h>

#include <stdexcept>

std::string HistoryRepositoryPath(const std::string& folder)
{
    return folder + "/" + std::string(HistoryRepositoryName);
}

bool HasHistoryRepository(const std::string& folder)
{
    struct stat status {};
    // Only a directory counts; a plain file at that path does not.
    return ::stat(HistoryRepositoryPath(folder).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

THistoryRepository::THistoryRepository(const std::string& path)
{
    git_repository* repository = nullptr;
    // The path is opened as a bare repository itself, with no working tree around it.
    GitCheck(git_repository_open_bare(&repository, path.c_str()), "Cannot open the history repository " + path);
    Repository.reset(repository);
}

TGitCommitPtr THistoryRepository::Head() const
{
    git_oid id;
    const int found = git_reference_name_to_id(&id, Get(), HistoryBranchRef);
    // A branch that does not exist yet means an empty history and gives a null pointer. Any other
    // failure throws.
    if (found == GIT_ENOTFOUND)
        return {};
    GitCheck(found, "Cannot read the history's branch");
    git_commit* commit = nullptr;
    GitCheck(git_commit_lookup(&commit, Get(), &id), "Cannot read the history's newest commit");
    return TGitCommitPtr(commit);
}

std::map<std::string, git_oid> TreeFiles(const git_tree* tree)
{
    std::map<std::string, git_oid> files;
    if (!tree)
        return files;
    for (std::size_t i = 0, count = git_tree_entrycount(tree); i < count; ++i) {
        const git_tree_entry* entry = git_tree_entry_byindex(tree, i);
        // Only blobs are listed; any subtree is left out, since commits build a flat tree of
        // files.
        if (git_tree_entry_type(entry) == GIT_OBJECT_BLOB)
            files.emplace(git_tree_entry_name(entry), *git_tree_entry_id(entry));
    }
    return files;
}

std::string BlobText(git_repository* repository, const git_oid& id)
{
    git_blob* found = nullptr;
    GitCheck(git_blob_lookup(&found, repository, &id), "Cannot read " + GitIdText(id) + " of the history");
    const TGitBlobPtr blob(found);
    return std::string(static_cast<const char*>(git_blob_rawcontent(found)),
                       static_cast<std::size_t>(git_blob_rawsize(found)));
}

std::string StateTrailerLine(const std::string& entryFile, const THistoryRecord& record)
{
    std::string line = FormatRecord(record);
    line.pop_back();
    // ReadStateTrailer splits at the first space after StateTrailer, so the encoded entry file
    // ahead of it must hold no space.
    return std::string(StateTrailer) + HistoryField(entryFile) + " " + line;
}

std::optional<std::pair<std::string, THistoryRecord>> ReadStateTrailer(std::string_view line)
{
    if (!line.starts_with(StateTrailer))
        return std::nullopt;
    line.remove_prefix(StateTrailer.size());
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    auto entryFile = ReadHistoryField(line.substr(0, space));
    auto record = ParseRecord(line.substr(space + 1));
    // A trailer with an empty or unreadable entry file, or an unparsable record, gives nothing.
    if (!entryFile || entryFile->empty() || !record)
        return std::nullopt;
    return std::make_pair(std::move(*entryFile), std::move(*record));
}

std::string ShownRemote(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const std::size_t hostStart = scheme + 3;
    const std::size_t pathStart = url.find('/', hostStart);
    const std::size_t at = url.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at == std::string::npos || at < hostStart)
        return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

void InitHistory(const std::string& folder, const std::optional<std::string>& remote)
{
    const std::string path = HistoryRepositoryPath(folder);
    if (HasHistoryRepository(folder))
        throw std::runtime_error("The folder has a history repository already: " + path);
    {
        // The library and the repository are closed at the end of this block, before CommitFolder
        // opens the repository again on its own.
        TGitLibrary library;
        git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
        // NO_REINIT makes the call fail on an existing repository, and MKPATH creates missing
        // parent folders.
        options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH | GIT_REPOSITORY_INIT_NO_REINIT;
        options.initial_head = "main";
        options.mode = GIT_REPOSITORY_INIT_SHARED_UMASK;
        git_repository* made = nullptr;
        GitCheck(git_repository_init_ext(&made, path.c_str(), &options),
                 "Cannot make the history repository " + path);
        const TGitRepositoryPtr repository(made);
        // It holds what the entries hold: the owner's alone, as they are.
        ::chmod(path.c_str(), 0700);
        if (remote) {
            git_remote* created = nullptr;
            GitCheck(git_remote_create(&created, made, HistoryRemoteName, remote->c_str()),
                     "Cannot name the remote " + ShownRemote(*remote));
            git_remote_free(created);
        }
    }
    // evenUnchanged makes the first commit even when the folder holds no entries.
    CommitFolder(folder, {"History started", std::nullopt}, true);
}
