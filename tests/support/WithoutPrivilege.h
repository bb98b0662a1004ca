// Tests of what permissions refuse must run without root's privilege over
// files, and a test of port 80 needs that port to itself. Both come from a
// child process in a user namespace of its own; where the system makes no
// user namespaces, the test skips and says so.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs the action in a child process that is an ordinary user owning the
// files (file permissions hold for it as for any owner, root's privilege is
// gone) and returns what it gave back ("threw: " and the message of an
// exception); nullopt when no such process can be made. The action must not
// use Qt: the child is a copy of this process.
std::optional<std::string> WithoutPrivilege(const std::function<std::string()>& action);

// The same in a network of the child's own, where 127.0.0.1 is up and every
// port, 80 too, is free.
std::optional<std::string> InOwnNetwork(const std::function<std::string()>& action);

// For tests that need a whole program of their own (the window tests):
// where this process is root, runs the current test again in a new copy of
// this program started as an ordinary user, as above, and reports a failure
// of it. Returns Here when this process is already unprivileged and should
// run the test itself.
enum class TPrivilegeDrop { Here, RanInChild, Unavailable };
TPrivilegeDrop RunCurrentTestWithoutPrivilege();

// What a test says when it skips for want of user namespaces.
inline const char* const NoUserNamespaces =
    "this system makes no user namespaces, and root would bypass the permissions this test sets";
