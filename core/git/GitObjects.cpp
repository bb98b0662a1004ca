/*
 * Keeps libgit2 started for the lifetime of a TGitLibrary and turns libgit2 failures into text.
 * GitCheck throws on a negative code, GitReason reports this thread's last error, and GitIdText
 * formats an object id.
 */
#include "git/GitObjects.h"

#include <stdexcept>

TGitLibrary::TGitLibrary()
{
    if (git_libgit2_init() < 0)
        throw std::runtime_error("Cannot start libgit2");
    // A commit is durable once its branch names it.
    git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
}

TGitLibrary::~TGitLibrary()
{
    git_libgit2_shutdown();
}

std::string GitReason()
{
    const git_error* error = git_error_last();
    return error && error->message ? error->message : "unknown error";
}

int GitCheck(int code, const std::string& what)
{
    if (code < 0) {
        const git_error* error = git_error_last();
        throw std::runtime_error(what + ": "
                                 + (error && error->message ? std::string(error->message)
                                                            : "libgit2 error " + std::to_string(code)));
    }
    return code;
}

std::string GitIdText(const git_oid& id)
{
    // Room for every hex digit plus the terminating zero that git_oid_tostr writes.
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, sizeof text, &id);
    return text;
}
