// How dovrani-cli ends: its exit statuses and the errors that choose them.
#pragma once

#include <stdexcept>
#include <string>

// The exit statuses, as the manual page lists them.
enum TExitStatus : int {
    ExitOk = 0,        // everything asked for was done
    ExitFailed = 1,    // an exchange with an adapter failed (in a backup: at least one)
    ExitUsage = 2,     // the command line or the device list is wrong
    ExitRefused = 3,   // not done on purpose: a send not confirmed, an unsafe password file
    ExitLocal = 4,     // a local file or folder can't be read or written, or a page can't be read
    ExitDiffFailed = 5,  // diff --exit-code only: an exchange failed (1 there means "differ")
};

// An error that ends the program with a given exit status; what() is the
// message shown on standard error.
class TCliError : public std::runtime_error {
public:
    TCliError(TExitStatus status, const std::string& message)
        : std::runtime_error(message), Status(status)
    {
    }
    TExitStatus Status;
};

inline TCliError UsageError(const std::string& message)
{
    return TCliError(ExitUsage, message);
}
