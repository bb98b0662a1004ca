// Entry locks: flock on the entries folder, waited for in short steps so the
// wait is bounded and the waiting side can say so.
#include "store/EntryLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr auto WaitStep = std::chrono::milliseconds(100);

std::mutex WaitSettingLock;
// Held by the writer of this process that has the folder lock or waits for
// it: the threads of one process take turns here.
std::timed_mutex ProcessWriter;
std::chrono::milliseconds WaitLimit = std::chrono::seconds(30);
TEntryLockWaiter Waiter;

// Takes the lock `operation` on `fd`, waiting up to the limit; false with
// errno set when it was not had.
bool Acquire(int fd, int operation, const std::string& entryFile)
{
    if (::flock(fd, operation | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return false;
    std::chrono::milliseconds limit;
    TEntryLockWaiter waiting;
    {
        std::lock_guard<std::mutex> hold(WaitSettingLock);
        limit = WaitLimit;
        waiting = Waiter;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    for (bool starting = true, first = true;; first = false) {
        if (waiting && !first) {
            waiting(entryFile, starting);
            starting = false;
        }
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= decltype(left)::zero()) {
            errno = EWOULDBLOCK;
            return false;
        }
        // Short sleeps until the lock is free: flock has no timeout.
        const auto step = std::min<std::chrono::steady_clock::duration>(left, WaitStep);
        const auto stepEnd = std::chrono::steady_clock::now() + step;
        while (std::chrono::steady_clock::now() < stepEnd) {
            if (::flock(fd, operation | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

std::string Why(int error, const std::string& folder)
{
    if (error == EWOULDBLOCK)
        return "another program has been writing in " + folder + " for too long";
    return "cannot lock folder " + folder + " (" + std::generic_category().message(error) + ")";
}

} // namespace

void SetEntryLockWait(std::chrono::milliseconds limit, TEntryLockWaiter waiting)
{
    std::lock_guard<std::mutex> hold(WaitSettingLock);
    WaitLimit = limit;
    Waiter = std::move(waiting);
}

namespace {

int OpenFolder(const std::string& folder)
{
    return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A file system that can't lock at all.
bool NoLocksHere(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EBADF || error == EINVAL;
}

} // namespace

TEntryLock::TEntryLock(const std::string& folder, const std::string& entryFile, const std::string& failed)
    : InProcess(ProcessWriter, std::defer_lock)
{
    std::chrono::milliseconds limit;
    {
        std::lock_guard<std::mutex> hold(WaitSettingLock);
        limit = WaitLimit;
    }
    if (!InProcess.try_lock_for(limit))
        throw std::runtime_error(failed + Why(EWOULDBLOCK, folder));
    Folder.Reset(OpenFolder(folder));
    if (!Folder.Opened())
        throw std::runtime_error(failed + "cannot open folder " + folder + " ("
                                 + std::generic_category().message(errno) + ")");
    if (!Acquire(Folder.Get(), LOCK_EX, entryFile) && !NoLocksHere(errno))
        throw std::runtime_error(failed + Why(errno, folder));
}

TStoreCleanupLock::TStoreCleanupLock(const std::string& folder)
{
    Folder.Reset(OpenFolder(folder));
    if (Folder.Opened() && ::flock(Folder.Get(), LOCK_EX | LOCK_NB) != 0)
        Folder.Reset(-1);
}
