// One writer per entry at a time, across threads and programs: an advisory
// lock (flock) on the folder that holds the entries. Every change of an
// entry file or its versions (refresh, create, restore, rename, delete,
// bring back) holds it around reading what the entry holds, keeping that as
// a version and renaming the new content in, so a second writer keeps the
// first one's result as a version instead of losing it. Locking the folder
// leaves no file of its own beside the entries; a writer holds it only for
// those few file operations, never across an exchange with an adapter.
#pragma once

#include "files/FileDescriptor.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

// How long a writer waits for another program writing in the folder, and
// what it is told meanwhile: once the wait has lasted 100 ms, `waiting` is
// called with the entry file's name (`starting` true the first time) and
// then about every 100 ms until the wait ends (the window repaints its
// status line, the command line prints one line). Writers of one process
// wait for each other in turn without being told. Process-wide; the default
// waits 30 s and says nothing.
using TEntryLockWaiter = std::function<void(const std::string& entryFile, bool starting)>;
void SetEntryLockWait(std::chrono::milliseconds limit, TEntryLockWaiter waiting);

class TEntryLock {
public:
    // Takes the lock of the entries folder `folder` ("." for the working
    // directory) to write `entryFile`. Throws `failed` followed by the
    // reason when the folder can't be opened, and when another writer holds
    // the lock longer than the wait allows. Where the file system has no
    // locks (some network file systems), writes go on without one.
    TEntryLock(const std::string& folder, const std::string& entryFile, const std::string& failed);
    TEntryLock(const TEntryLock&) = delete;
    TEntryLock& operator=(const TEntryLock&) = delete;

private:
    std::unique_lock<std::timed_mutex> InProcess;
    TFileDescriptor Folder;
};

// The lock of the entries folder `folder`, if no writer holds it now;
// Held() says whether it was had.
class TStoreCleanupLock {
public:
    explicit TStoreCleanupLock(const std::string& folder);
    bool Held() const { return Folder.Opened(); }

private:
    TFileDescriptor Folder;
};
