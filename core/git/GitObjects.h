// libgit2 for the history repository: the library started once for as long
// as anything uses it, its objects freed by their owners, and a failed call
// turned into an exception with libgit2's own reason.
#pragma once

#include <git2.h>

#include <memory>
#include <string>

// Keeps libgit2 started (it counts its users itself).
class TGitLibrary {
public:
    TGitLibrary();
    ~TGitLibrary();
    TGitLibrary(const TGitLibrary&) = delete;
    TGitLibrary& operator=(const TGitLibrary&) = delete;
};

// Throws `what` and libgit2's reason when `code` is an error (below zero);
// returns `code` otherwise.
int GitCheck(int code, const std::string& what);
// libgit2's reason for the last failure of this thread.
std::string GitReason();

template <typename T, void (*Free)(T*)>
struct TGitFree {
    void operator()(T* object) const { Free(object); }
};
template <typename T, void (*Free)(T*)>
using TGitPtr = std::unique_ptr<T, TGitFree<T, Free>>;

using TGitRepositoryPtr = TGitPtr<git_repository, git_repository_free>;
using TGitCommitPtr = TGitPtr<git_commit, git_commit_free>;
using TGitTreePtr = TGitPtr<git_tree, git_tree_free>;
using TGitBlobPtr = TGitPtr<git_blob, git_blob_free>;
using TGitReferencePtr = TGitPtr<git_reference, git_reference_free>;
using TGitRemotePtr = TGitPtr<git_remote, git_remote_free>;
using TGitSignaturePtr = TGitPtr<git_signature, git_signature_free>;
using TGitTreeBuilderPtr = TGitPtr<git_treebuilder, git_treebuilder_free>;
using TGitRevwalkPtr = TGitPtr<git_revwalk, git_revwalk_free>;
using TGitIndexPtr = TGitPtr<git_index, git_index_free>;
using TGitOdbPtr = TGitPtr<git_odb, git_odb_free>;

// An object id as 40 hex digits.
std::string GitIdText(const git_oid& id);
