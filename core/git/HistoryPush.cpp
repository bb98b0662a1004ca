/*
 * Pushes the history branch to the remote named by HistoryRemoteName. It connects with callbacks
 * that share one TRemoteLogin, lists the remote's heads and finds its branch tip. It refuses when
 * that tip is unknown here or not an ancestor of the local tip. Then it uploads the branch without
 * force. The credential callback counts its SSH tries in that shared state, and the push callback
 * records a refused reference there, which becomes an error after the upload.
 */
#include "git/HistoryPush.h"

#include "git/HistoryRepository.h"
#include "git/RemoteLogin.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    return {};
}

bool IsFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// libgit2 calls this again after each refused login. SshTries survives between calls, so each
// source is offered once: try 0 is the agent when SSH_AUTH_SOCK is set, try 1 is id_ed25519, try 2
// is id_rsa. Missing sources are skipped within the same call. With no agent and only id_rsa, the
// first call returns id_rsa at try 2, and the next call reaches try 3 and fails.
int GiveRemoteLogin(git_credential** out, const char*, const char* userFromUrl, unsigned int allowed, void* payload)
{
    auto& state = *static_cast<TRemoteLogin*>(payload);
    // A URL without a user name logs in as "git".
    const char* user = userFromUrl && *userFromUrl ? userFromUrl : "git";
    if (allowed & GIT_CREDENTIAL_USERNAME)
        return git_credential_username_new(out, user);
    if (allowed & GIT_CREDENTIAL_SSH_KEY) {
        // The agent first, then the user's key files, each once.
        while (true) {
            const int attempt = state.SshTries++;
            if (attempt == 0) {
                if (std::getenv("SSH_AUTH_SOCK"))
                    return git_credential_ssh_key_from_agent(out, user);
                continue;
            }
            if (attempt > 2)
                break;
            const std::string key = HomeFolder() + "/.ssh/" + (attempt == 1 ? "id_ed25519" : "id_rsa");
            if (!IsFile(key))
                continue;
            const std::string publicKey = key + ".pub";
            // The public key file is passed only if it exists. No passphrase is given, so a
            // protected key file cannot be used here.
            return git_credential_ssh_key_new(out, user, IsFile(publicKey) ? publicKey.c_str() : nullptr,
                                              key.c_str(), nullptr);
        }
        git_error_set_str(GIT_ERROR_SSH,
                          "no SSH key was taken (the agent's, ~/.ssh/id_ed25519, ~/.ssh/id_rsa; a key with a "
                          "passphrase needs the agent)");
        return GIT_EAUTH;
    }
    // Any login other than a user name or an SSH key, such as a password, is refused.
    git_error_set_str(GIT_ERROR_HTTP, "the remote asks for a login, and Dovrani reads no git credential helper: "
                                      "use an SSH remote");
    return GIT_EAUTH;
}

namespace {

// A non-null status means the remote refused that reference. Only the last one is kept, and
// returning 0 lets the upload finish so the caller can report it.
int NoteRejection(const char* reference, const char* status, void* payload)
{
    if (status)
        static_cast<TRemoteLogin*>(payload)->Rejected = std::string(reference) + ": " + status;
    return 0;
}

} // namespace

THistoryPush PushHistory(const std::string& folder)
{
    const THistoryRepository repository(HistoryRepositoryPath(folder));
    git_repository* repo = repository.Get();
    THistoryPush result;
    git_remote* found = nullptr;
    const int lookup = git_remote_lookup(&found, repo, HistoryRemoteName);
    // No such remote is not an error: HasRemote stays false.
    if (lookup == GIT_ENOTFOUND)
        return result;
    GitCheck(lookup, "Cannot read the history's remote");
    const TGitRemotePtr remote(found);
    result.HasRemote = true;
    result.Remote = ShownRemote(git_remote_url(found) ? git_remote_url(found) : "");
    const std::string failed = "Cannot push the history to " + result.Remote;

    const TGitCommitPtr head = repository.Head();
    // An empty branch leaves nothing to push: HasRemote is true and Pushed is 0.
    if (!head)
        return result;
    const git_oid local = *git_commit_id(head.get());

    TRemoteLogin state;
    git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
    callbacks.credentials = GiveRemoteLogin;
    callbacks.push_update_reference = NoteRejection;
    callbacks.payload = &state;
    git_proxy_options proxy = GIT_PROXY_OPTIONS_INIT;
    GitCheck(git_remote_connect(found, GIT_DIRECTION_PUSH, &callbacks, &proxy, nullptr), failed);

    // Where the remote's branch is: pushed only on top of what it has.
    const git_remote_head** heads = nullptr;
    std::size_t headCount = 0;
    GitCheck(git_remote_ls(&heads, &headCount, found), failed);
    std::optional<git_oid> theirs;
    for (std::size_t i = 0; i < headCount; ++i)
        if (std::strcmp(heads[i]->name, HistoryBranchRef) == 0)
            theirs = heads[i]->oid;
    std::size_t ahead = 0, behind = 0;
    if (theirs) {
        // Equal tips mean the remote already has everything; Pushed stays 0.
        if (git_oid_equal(&*theirs, &local)) {
            git_remote_disconnect(found);
            return result;
        }
        git_odb* odb = nullptr;
        GitCheck(git_repository_odb(&odb, repo), failed);
        const TGitOdbPtr objects(odb);
        // A remote tip missing from the local objects, or one that the local branch is behind,
        // means the remote holds commits that are not here. Otherwise ahead counts the commits to
        // send: local three commits past the remote's tip and behind 0 gives Pushed 3.
        if (!git_odb_exists(odb, &*theirs) || GitCheck(git_graph_ahead_behind(&ahead, &behind, repo, &local, &*theirs), failed) < 0
            || behind > 0) {
            git_remote_disconnect(found);
            throw std::runtime_error(failed + ": the remote has moved on (its branch main holds commits this "
                                              "repository lacks); nothing was pushed");
        }
    } else {
        // With no branch on the remote, every commit reachable from the local tip is new to it,
        // and each is counted.
        git_revwalk* walk = nullptr;
        GitCheck(git_revwalk_new(&walk, repo), failed);
        const TGitRevwalkPtr walker(walk);
        GitCheck(git_revwalk_push(walk, &local), failed);
        git_oid id;
        while (git_revwalk_next(&id, walk) == 0)
            ++ahead;
    }

    git_push_options options = GIT_PUSH_OPTIONS_INIT;
    options.callbacks = callbacks;
    // The refspec has no leading '+', so the remote is not forced to move its branch.
    const std::string refspec = std::string(HistoryBranchRef) + ":" + HistoryBranchRef;
    char* refspecs[] = {const_cast<char*>(refspec.c_str())};
    const git_strarray specs = {refspecs, 1};
    const int pushed = git_remote_upload(found, &specs, &options);
    // Disconnecting before checking the result closes the connection on failure as well.
    git_remote_disconnect(found);
    GitCheck(pushed, failed);
    if (!state.Rejected.empty())
        throw std::runtime_error(failed + ": the remote refused " + state.Rejected);
    result.Pushed = ahead;
    return result;
}
