// The git repository beside a folder of entries: "History.git", a bare
// repository whose branch "main" holds one commit for each command that
// kept states. Each commit's tree is the folder as it then was: every entry
// file (NAME.Sipura) and Adapters.list, nothing else. Its message's first
// line says what happened, then one paragraph tells each adapter that
// changed (its cause, address, MAC address and the settings changed), and
// the last paragraph carries one trailer a changed entry, the line of its
// history that made its state, so that a folder brought back from the
// repository has the same read times and causes:
//
//   Dovrani-State: ENTRY-FILE KEPT READ CAUSE STATE BEFORE BEFORE-STATE ADDRESS MAC NOTE
//
// each field escaped as the history file escapes it (store/EntryHistory.h).
// Without History.git in a folder, nothing of this happens.
#pragma once

#include "git/GitObjects.h"
#include "store/EntryHistory.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view HistoryRepositoryName = "History.git";
inline constexpr const char* HistoryBranchRef = "refs/heads/main";
inline constexpr const char* HistoryRemoteName = "origin";
inline constexpr std::string_view StateTrailer = "Dovrani-State: ";

// The repository's path for `folder`, and whether the folder has one.
std::string HistoryRepositoryPath(const std::string& folder);
bool HasHistoryRepository(const std::string& folder);

// An open history repository.
class THistoryRepository {
public:
    // Opens the repository at `path`; throws "Cannot open the history
    // repository PATH: " and the reason.
    explicit THistoryRepository(const std::string& path);
    git_repository* Get() const { return Repository.get(); }
    // The branch's newest commit; none before the first.
    TGitCommitPtr Head() const;

private:
    TGitLibrary Library;
    TGitRepositoryPtr Repository;
};

// The entry files of a commit's tree (and Adapters.list) by name, with
// their blobs' ids.
std::map<std::string, git_oid> TreeFiles(const git_tree* tree);

// The content of blob `id`.
std::string BlobText(git_repository* repository, const git_oid& id);

// A trailer line (without its end) for `entryFile`'s `record`, and back.
std::string StateTrailerLine(const std::string& entryFile, const THistoryRecord& record);
std::optional<std::pair<std::string, THistoryRecord>> ReadStateTrailer(std::string_view line);

// A remote's URL as it may be shown: without a user's name or password.
std::string ShownRemote(const std::string& url);

// Makes `folder`/History.git with the folder's entries and Adapters.list
// as a first commit, and `remote` (any URL git takes) as where it is
// pushed. Refuses a folder that has one already.
void InitHistory(const std::string& folder, const std::optional<std::string>& remote);
