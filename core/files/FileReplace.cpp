// Whole-file reads and the atomic, durable replace of a file's content.
#include "files/FileReplace.h"

#include "files/FileDescriptor.h"
#include "files/FileError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// No configuration page makes a file anywhere near this size; a larger file
// is not read into memory.
constexpr off_t LargestReadableFile = off_t{256} << 20;

// Files are opened without waiting: a FIFO or a device standing where a file
// is expected must not hold the caller up.
constexpr int OpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Throws `failed` with the reason when `info` is no regular file.
void RequireRegularFile(const struct stat& info, const std::string& failed)
{
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error(NotRegularFileError(failed, S_ISDIR(info.st_mode)));
}

// A new file beside the one to replace, with a short name of its own so that
// it can be made whatever the length of that file's name. It is removed
// unless renamed into place.
class TemporaryFile {
public:
    // Made 0600: entries can hold credentials.
    explicit TemporaryFile(const std::string& directory)
        : Name(directory + "/" + std::string(ReplacingPrefix) + "XXXXXX"), File(::mkostemp(Name.data(), O_CLOEXEC))
    {
        Made = File.Opened();
        Error = Made ? 0 : errno;
    }
    ~TemporaryFile()
    {
        if (Made && !Kept)
            ::unlink(Name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Opened() const { return Made; }
    // The system's reason for the last step that failed.
    int LastError() const { return Error; }

    // Gives the file the owner, group and mode of `like`, as far as this
    // process may: the owner only for a privileged one, the group where the
    // writer belongs to it. The owner comes first, as a change of owner
    // clears set-id bits.
    void TakeOwnerAndMode(const struct stat& like)
    {
        if (::fchown(File.Get(), like.st_uid, like.st_gid) != 0)
            (void)::fchown(File.Get(), static_cast<uid_t>(-1), like.st_gid);
        (void)::fchmod(File.Get(), like.st_mode & 07777);
    }

    bool WriteAndFlush(std::string_view bytes, bool sync = true)
    {
        const bool ok = WriteAll(File.Get(), bytes) && (!sync || SyncFile(File.Get()));
        if (!ok)
            Error = errno;
        if (!File.Close() && ok) {
            Error = errno;
            return false;
        }
        return ok;
    }

    bool RenameTo(const std::string& path)
    {
        Kept = std::rename(Name.c_str(), path.c_str()) == 0;
        if (!Kept)
            Error = errno;
        return Kept;
    }

    // Leaves the file to the caller, who removes it unless it is renamed.
    std::string Release()
    {
        Kept = true;
        return Name;
    }

private:
    std::string Name;
    TFileDescriptor File;
    bool Made = false;  // only a file made here is ever removed
    bool Kept = false;
    int Error = 0;
};

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}


// Why the file may not be written, 0 when it may. Its permission bits say so
// for everyone: a file with no write bit at all is read-only even to a user
// whose privileges would let the write through.
int WriteRefusal(const std::string& path, const struct stat& info)
{
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The file a replace writes: the path itself, or the file a symbolic link at
// the path finally leads to. Empty when nothing exists there yet.
std::string ExistingTarget(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return {};
        throw std::runtime_error(FileError("Cannot create file " + path, errno));
    }
    if (!S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)  // a dangling link too
        throw std::runtime_error(FileError("Cannot create file " + path, errno));
    return resolved;
}

// Where a replace of `path` writes (the path, or the file a link there leads
// to) and what stands there now. Throws "Cannot create file <path>: <reason>"
// for what can't be replaced: no regular file, or one without write
// permission.
struct TReplaceTarget {
    std::string Destination;
    bool Exists = false;
    struct stat Info {};
};

TReplaceTarget TargetOf(const std::string& path)
{
    const std::string target = ExistingTarget(path);
    TReplaceTarget state;
    state.Exists = !target.empty();
    state.Destination = state.Exists ? target : path;
    if (!state.Exists)
        return state;
    const std::string failed = "Cannot create file " + path;
    if (::stat(target.c_str(), &state.Info) != 0)
        throw std::runtime_error(FileError(failed, errno));
    RequireRegularFile(state.Info, failed);
    if (const int refusal = WriteRefusal(target, state.Info))
        throw std::runtime_error(FileError(failed, refusal));
    return state;
}

bool SameOwnerAndMode(const struct stat& a, const struct stat& b)
{
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid && a.st_mode == b.st_mode;
}

// Writes the content over the file itself: truncate, write, sync. Used only
// where no file can be made beside it; a failure part-way loses the old
// content, as any in-place write would.
void WriteInPlace(const std::string& target, const std::string& path, std::string_view content)
{
    const std::string failed = "Cannot create file " + path;
    TFileDescriptor file(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | OpenFlags));
    struct stat info {};
    if (!file.Opened() || ::fstat(file.Get(), &info) != 0)
        throw std::runtime_error(FileError(failed, errno));
    RequireRegularFile(info, failed);
    if (::ftruncate(file.Get(), 0) != 0 || !WriteAll(file.Get(), content) || !SyncFile(file.Get())
        || !file.Close())
        throw std::runtime_error(FileError("Stream write error", errno));
}

} // namespace

namespace {

// Whether this thread leaves its syncs to a TSyncAtEnd.
thread_local bool SyncingAtEnd = false;

} // namespace

bool SyncFile(int fd)
{
    return SyncingAtEnd || ::fsync(fd) == 0;
}

TSyncAtEnd::TSyncAtEnd(std::string folder) : Folder(std::move(folder))
{
    SyncingAtEnd = true;
}

TSyncAtEnd::~TSyncAtEnd()
{
    SyncingAtEnd = false;
    SyncFileSystem(Folder);
}

bool SyncFolder(const std::string& folder)
{
    if (SyncingAtEnd)
        return true;
    TFileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Opened())
        return false;
    return ::fsync(fd.Get()) == 0 || errno == EINVAL;
}

bool SyncFileSystem(const std::string& folder)
{
    TFileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Opened() && ::syncfs(fd.Get()) == 0;
}

std::string ReadWholeFile(const std::string& path)
{
    const std::string cannotOpen = "Cannot open file " + path;
    const std::string tooLarge = cannotOpen + ": it is larger than 256 MiB";
    struct stat info {};
    // Only a regular file is opened: a device or FIFO is refused unopened.
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error(FileError(cannotOpen, errno));
    RequireRegularFile(info, cannotOpen);
    if (info.st_size > LargestReadableFile)
        throw std::runtime_error(tooLarge);

    TFileDescriptor file(::open(path.c_str(), O_RDONLY | OpenFlags));
    if (!file.Opened() || ::fstat(file.Get(), &info) != 0)
        throw std::runtime_error(FileError(cannotOpen, errno));
    RequireRegularFile(info, cannotOpen);

    return ReadToEnd(file.Get(), static_cast<std::size_t>(LargestReadableFile), cannotOpen, tooLarge);
}

std::string ReadToEnd(int fd, std::size_t largest, const std::string& cannotRead, const std::string& tooLarge)
{
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error(FileError(cannotRead, errno));
        if (got == 0)
            break;
        if (content.size() + static_cast<std::size_t>(got) > largest)
            throw std::runtime_error(tooLarge);
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

void ReplaceFileContent(const std::string& path, std::string_view content, const std::string& folder)
{
    const std::string cannotCreate = "Cannot create file " + path;
    const TReplaceTarget target = TargetOf(path);

    // Written beside the file (or in the folder given) and renamed over it,
    // so that a failed write leaves the previous content whole.
    const std::string directory = DirectoryOf(target.Destination);
    if (!folder.empty()) {
        TemporaryFile file(folder);
        if (file.Opened()) {
            if (target.Exists)
                file.TakeOwnerAndMode(target.Info);
            if (!file.WriteAndFlush(content))
                throw std::runtime_error(FileError("Stream write error", file.LastError()));
            if (file.RenameTo(target.Destination)) {
                SyncFolder(directory);
                return;
            }
            // On another file system (a link leading there): beside the file.
            if (file.LastError() != EXDEV)
                throw std::runtime_error(FileError(cannotCreate, file.LastError()));
        }
    }
    TemporaryFile file(directory);
    if (!file.Opened()) {
        if (!target.Exists)
            throw std::runtime_error(FileError(cannotCreate, file.LastError()));
        WriteInPlace(target.Destination, path, content);
        return;
    }
    if (target.Exists)
        file.TakeOwnerAndMode(target.Info);
    if (!file.WriteAndFlush(content))
        throw std::runtime_error(FileError("Stream write error", file.LastError()));
    if (!file.RenameTo(target.Destination))
        throw std::runtime_error(FileError(cannotCreate, file.LastError()));
    SyncFolder(directory);
}

TPreparedReplace::TPreparedReplace(std::string path, std::string_view content, const std::string& folder,
                                   bool syncNow)
    : Path(std::move(path)), NewContent(content), Folder(folder)
{
    try {
        const TReplaceTarget target = TargetOf(Path);
        TemporaryFile file(folder.empty() ? DirectoryOf(target.Destination) : folder);
        if (!file.Opened())
            return;
        if (target.Exists)
            file.TakeOwnerAndMode(target.Info);
        if (!file.WriteAndFlush(NewContent, syncNow))
            return;
        Destination = target.Destination;
        Existed = target.Exists;
        Was = target.Info;
        Temporary = file.Release();
    } catch (const std::exception&) {
        // Commit meets the same trouble under the lock and reports it.
    }
}

TPreparedReplace::~TPreparedReplace()
{
    if (!Temporary.empty())
        ::unlink(Temporary.c_str());
}

void TPreparedReplace::CheckWritable() const
{
    TargetOf(Path);
}

std::string TPreparedReplace::Commit()
{
    if (!Temporary.empty()) {
        const TReplaceTarget now = TargetOf(Path);
        if (now.Destination == Destination && now.Exists == Existed && (!Existed || SameOwnerAndMode(now.Info, Was))) {
            if (std::rename(Temporary.c_str(), Destination.c_str()) == 0) {
                Temporary.clear();
                return DirectoryOf(Destination);
            }
            if (errno != EXDEV && errno != ENOENT)
                throw std::runtime_error(FileError("Cannot create file " + Path, errno));
        }
    }
    ReplaceFileContent(Path, NewContent, Folder);
    return {};
}
