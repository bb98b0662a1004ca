// Whole-file reads and the atomic, durable replace of a file's content, used
// for entry files and everything kept beside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>

// Reads a whole regular file (or the one a symbolic link leads to) without
// ever waiting on a FIFO or device. Throws "Cannot open file <path>: <the
// system's reason>" when it can't be read ("...: not a regular file" for a
// FIFO or device), and "Cannot open file <path>: it is larger than 256 MiB"
// for a file larger than that.
std::string ReadWholeFile(const std::string& path);

// Reads the open file `fd` to its end (a pipe too). Throws `cannotRead`
// with the system's reason when a read fails, and `tooLarge` once more than
// `largest` bytes came.
std::string ReadToEnd(int fd, std::size_t largest, const std::string& cannotRead, const std::string& tooLarge);

// The names of the new files a replace writes beside the file it replaces
// start so (and go on with six characters of their own).
inline constexpr std::string_view ReplacingPrefix = ".replace-";

// Replaces the content of the file at `path` (creating it, mode 0600, when it
// does not exist; an existing file keeps its mode, group and owner as far as
// the writer may set them) so that a failure at any point leaves the previous content
// whole and a completed replace survives a crash. A symbolic link stays and
// the file it leads to is replaced. Where no new file can be made beside an
// existing one, the file is written in place instead. Throws "Cannot create
// file <path>: <the system's reason>" when the file can't be created or
// replaced (also when it is no regular file or has no write permission), and
// "Stream write error: <the system's reason>" when writing fails part way.
// With `folder`, the new file is made there (a folder of the writer's own
// on the same file system, where no one else can read it before it is
// renamed into place) instead of beside the file.
void ReplaceFileContent(const std::string& path, std::string_view content, const std::string& folder = {});

// A replace in two steps, for a writer that holds a lock around the rename
// alone: the new content is written and synced in a new file first (the slow
// part, done before the lock is taken), then renamed over the file.
class TPreparedReplace {
public:
    // Writes `content` for the file at `path` (the file a link there leads
    // to) into a new file, synced, with that file's owner, group and mode
    // (0600 when there is none yet). The new file is made beside the file, or
    // in `folder` when one is given (on the same file system). Never throws:
    // what goes wrong here is met again, and reported, by Commit. Without
    // `syncNow` the new file is left unsynced, for a writer of many files
    // that syncs them all at once (SyncFileSystem) before it commits them.
    TPreparedReplace(std::string path, std::string_view content, const std::string& folder = {},
                     bool syncNow = true);
    // Removes the new file unless it was renamed into place.
    ~TPreparedReplace();
    TPreparedReplace(const TPreparedReplace&) = delete;
    TPreparedReplace& operator=(const TPreparedReplace&) = delete;

    const std::string& Content() const { return NewContent; }

    // Throws what Commit would throw for a file that stands there and can't
    // be replaced (no regular file, or no write permission), so that a
    // writer can refuse before it changes anything else.
    void CheckWritable() const;

    // Puts the content in place, as ReplaceFileContent does and with its
    // errors, but leaves the folder unsynced: returns the folder to sync
    // (SyncFolder) once the lock is let go, or "" when nothing is left to
    // sync. Where the file changed meanwhile (its owner or mode, or a file
    // appeared), or nothing could be prepared, the whole replace is done now
    // (its new file made in the folder given, when one was).
    std::string Commit();

private:
    std::string Path;
    std::string NewContent;
    std::string Folder;       // where the new file is made; empty: beside the file
    std::string Temporary;    // the prepared file; empty when none is left
    std::string Destination;  // the file it replaces
    bool Existed = false;     // and whether that file was there, with
    struct stat Was {};       // this owner, group and mode
};

// Makes the names in `folder` ("" for the working directory) survive a
// crash: true when synced, or when its file system can't sync a folder.
bool SyncFolder(const std::string& folder);

// Writes out everything written to the file system `folder` is on, in one
// go (syncfs); true when done.
bool SyncFileSystem(const std::string& folder);

// Writes out a file's content (fsync); true when done. Every writer of the
// core syncs its files and folders through this and SyncFolder.
bool SyncFile(int fd);

// For a writer that fills a new folder from scratch (a folder brought back
// from its history repository), where a crash part-way leaves a folder to
// begin again rather than one to keep: while it lives, this thread's file
// and folder syncs are left out, and at its end the file system of
// `folder` is synced once. Thousands of small files are written in seconds
// instead of minutes.
class TSyncAtEnd {
public:
    explicit TSyncAtEnd(std::string folder);
    ~TSyncAtEnd();
    TSyncAtEnd(const TSyncAtEnd&) = delete;
    TSyncAtEnd& operator=(const TSyncAtEnd&) = delete;

private:
    std::string Folder;
};
