// Kept pages: gzip through zlib, files written with the same atomic, durable
// replace as entry files, and moved by a rename within the entry's folder.
#include "store/KeptPages.h"

#include "config/Sipura.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"
#include "store/EntryPaths.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace {

constexpr std::string_view PageExtension = ".page.gz";
// zlib's window bits: 15, plus 16 for a gzip wrapper, plus 32 to read either
// a gzip or a zlib wrapper.
constexpr int GzipWindow = 15 + 16;
constexpr int AnyWindow = 15 + 32;
// A page is a few hundred KiB; nothing kept is let to unpack past this.
constexpr std::size_t MaxPageSize = 256u << 20;

std::string Join(const std::string& folder, std::string_view name)
{
    return folder + "/" + std::string(name);
}

bool Exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Creates a folder (mode 0700: pages can hold credentials) unless it is there.
void MakeFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create folder " + folder + " ("
                                 + std::generic_category().message(errno) + ")");
}

std::optional<std::string> ReadIfThere(const std::string& path)
{
    if (!Exists(path))
        return std::nullopt;
    return ReadWholeFile(path);
}

} // namespace

namespace {

// Gives zlib `input` and runs `step` (deflate or inflate) until it returns
// anything but Z_OK, appending what it writes to `out` in steps of 64 KiB
// (so that no buffer is sized for the worst case); `check` may end the run
// after each step, once its output is appended, by returning another result.
template <typename Step, typename Check>
int RunZlib(z_stream& stream, std::string_view input, std::string& out, Step step, Check check)
{
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = step(&stream);
        out.append(buffer, sizeof buffer - stream.avail_out);
        result = check(result);
    }
    return result;
}

} // namespace

std::string CompressPage(std::string_view page)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("Cannot compress the page");
    std::string out;
    const int result = RunZlib(
        stream, page, out, [](z_streamp s) { return deflate(s, Z_FINISH); }, [](int result) { return result; });
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("Cannot compress the page");
    return out;
}

std::string DecompressPage(std::string_view compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, AnyWindow) != Z_OK)
        throw std::runtime_error("Cannot read the kept page: out of memory");
    std::string page;
    const int result = RunZlib(stream, compressed, page, [](z_streamp s) { return inflate(s, Z_NO_FLUSH); },
                               [&](int result) {
                                   if (page.size() > MaxPageSize)
                                       return Z_MEM_ERROR;
                                   if (result == Z_BUF_ERROR && stream.avail_in == 0)
                                       return Z_DATA_ERROR;  // the stream ends early
                                   return result;
                               });
    std::string reason = stream.msg ? stream.msg : "it is damaged";
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("Cannot read the kept page: " + reason);
    return page;
}

TKeptPages::TKeptPages(std::string folder) : Folder(std::move(folder)) {}

std::string TKeptPages::CurrentPath(const std::string& entryFile) const
{
    return EntryPathsOfFile(Folder, entryFile).KeptPage;
}

std::string TKeptPages::VersionPath(const std::string& entryFile, const std::string& versionName) const
{
    std::string_view stem = versionName;
    if (stem.size() > EntryExtension.size() && stem.substr(stem.size() - EntryExtension.size()) == EntryExtension)
        stem.remove_suffix(EntryExtension.size());
    if (stem.empty() || stem.find('/') != std::string_view::npos || stem == "." || stem == "..")
        throw std::runtime_error("Invalid version name " + versionName);
    return Join(EntryPathsOfFile(Folder, entryFile).Versions, std::string(stem) + std::string(PageExtension));
}

std::optional<std::string> TKeptPages::CompressedCurrent(const std::string& entryFile) const
{
    return ReadIfThere(CurrentPath(entryFile));
}

std::optional<std::string> TKeptPages::CompressedOfVersion(const std::string& entryFile,
                                                           const std::string& versionName) const
{
    return ReadIfThere(VersionPath(entryFile, versionName));
}

std::optional<std::string> TKeptPages::Current(const std::string& entryFile) const
{
    auto compressed = CompressedCurrent(entryFile);
    return compressed ? std::optional(DecompressPage(*compressed)) : std::nullopt;
}

std::string TKeptPages::RequireCurrent(const std::string& entryFile, const std::string& name) const
{
    auto page = Current(entryFile);
    if (!page)
        throw std::runtime_error("no page is kept for " + name + ": refresh it from its adapter");
    return std::move(*page);
}

std::optional<std::string> TKeptPages::OfVersion(const std::string& entryFile, const std::string& versionName) const
{
    auto compressed = CompressedOfVersion(entryFile, versionName);
    return compressed ? std::optional(DecompressPage(*compressed)) : std::nullopt;
}

std::string TKeptPages::PrepareFolders(const std::string& entryFile) const
{
    const std::string folder = TEntryVersions(Folder).VersionsPath(entryFile);
    const std::string versions = folder.substr(0, folder.rfind('/'));
    // Failures here are met again, and reported, under the lock. The page is
    // made beside the entries' folders, not in its own: a rename under the
    // lock may still take that folder away while it is empty.
    if (!Exists(folder) && (::mkdir(versions.c_str(), 0700) == 0 || errno == EEXIST)
        && ::mkdir(folder.c_str(), 0700) == 0)
        SyncFolder(versions);
    return versions;
}

void TKeptPages::KeepCurrent(const std::string& entryFile, TPreparedReplace& page,
                             std::vector<std::string>& unsynced)
{
    TEntryVersions store(Folder);
    const std::string folder = store.VersionsPath(entryFile);
    const std::string versions = folder.substr(0, folder.rfind('/'));
    if (!Exists(folder)) {
        MakeFolder(versions);
        MakeFolder(folder);
        unsynced.push_back(versions);
    }
    if (std::string changed = page.Commit(); !changed.empty())
        unsynced.push_back(std::move(changed));
}

void TKeptPages::MoveCurrentToVersion(const std::string& entryFile, const std::string& versionName)
{
    const std::string from = CurrentPath(entryFile);
    if (!Exists(from))
        return;
    const std::string to = VersionPath(entryFile, versionName);
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw std::runtime_error("Cannot move the kept page " + from + " to " + to + " ("
                                 + std::generic_category().message(errno) + ")");
}
