// The logins of the history's remote: for SSH the agent, then the user's
// ~/.ssh/id_ed25519 and ~/.ssh/id_rsa, each tried once; an HTTPS login is
// refused with the reason (libgit2 reads no git credential helper).
#pragma once

#include <git2.h>

#include <string>

struct TRemoteLogin {
    int SshTries = 0;
    std::string Rejected;  // a push: the remote's reason for refusing the branch
};

// libgit2's credentials callback; its payload is a TRemoteLogin.
int GiveRemoteLogin(git_credential** out, const char* url, const char* userFromUrl, unsigned int allowed,
                    void* payload);
