// The history pushed to its remote ("origin"): the branch only, never
// forced. A remote whose branch holds commits this repository lacks has
// moved on: it is told, and nothing of it is overwritten. SSH logins use
// the agent, then the user's ~/.ssh/id_ed25519 and ~/.ssh/id_rsa; libgit2
// reads no git credential helper, so an HTTPS remote that asks for a login
// is refused with that reason.
#pragma once

#include <cstddef>
#include <string>

struct THistoryPush {
    bool HasRemote = false;  // false: the repository names no remote; nothing to do
    std::string Remote;      // its URL as it may be shown
    std::size_t Pushed = 0;  // commits the remote lacked, now pushed
};

// Pushes `folder`'s History.git to its remote. Throws "Cannot push the
// history to URL: " and the reason ("the remote has moved on: ...").
THistoryPush PushHistory(const std::string& folder);
