#include "provision/ProfileExport.h"

#include "compare/FlatProfile.h"
#include "config/Sipura.h"
#include "files/FileReplace.h"
#include "store/KeptPages.h"

#include "files/FileError.h"
#include "store/EntryVersions.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

struct TEntryFile {
    std::string File;  // as the folder lists it
    std::string Name;  // without its extension
};

// The entry files of `folder` in the window's order: by name, letter case
// ignored.
std::vector<TEntryFile> EntryFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, TEntryFile>> found;  // upper-cased name, entry
    for (const auto& item : fs::directory_iterator(folder)) {
        std::string file = item.path().filename().native();
        if (file.size() <= EntryExtension.size()
            || !SameText(std::string_view(file).substr(file.size() - EntryExtension.size()), EntryExtension))
            continue;
        std::error_code error;
        if (!item.is_regular_file(error))
            continue;
        std::string name = file.substr(0, file.size() - EntryExtension.size());
        std::string upper = UpperAscii(file);
        found.emplace_back(std::move(upper), TEntryFile{std::move(file), std::move(name)});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TEntryFile> files;
    files.reserve(found.size());
    for (auto& [upper, entry] : found)
        files.push_back(std::move(entry));
    return files;
}

std::string Join(const std::string& folder, const std::string& file)
{
    return folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
}

// An entry to write and the stem of its file.
struct TPlanned {
    const TEntryFile* Entry;
    std::string Stem;
};

// The folder of an export's new files in the out folder: ".export-" and
// six letters or digits, made for the writer alone (mode 0700), so that the
// web server's group, which may read the profiles, reads none of them
// before it is renamed into place. Removed with what is left in it.
constexpr std::string_view WritingPrefix = ".export-";

class TWritingFolder {
public:
    explicit TWritingFolder(const std::string& outFolder)
    {
        std::string name = Join(outFolder, std::string(WritingPrefix) + "XXXXXX");
        if (::mkdtemp(name.data()) == nullptr)
            throw std::runtime_error(FileError("Cannot write profiles into " + outFolder, errno));
        Path = std::move(name);
    }
    ~TWritingFolder() { std::filesystem::remove_all(Path, Ignored); }
    TWritingFolder(const TWritingFolder&) = delete;
    TWritingFolder& operator=(const TWritingFolder&) = delete;

    const std::string& Get() const { return Path; }

private:
    std::string Path;
    std::error_code Ignored;
};

// Profiles written a batch at a time: each into a new file in the writing
// folder, the batch synced at once, then each renamed over its file, so that
// every file is replaced whole and survives a crash without a sync of its
// own.
class TProfileBatch {
public:
    TProfileBatch(const std::string& folder, TProfileExport& result) : Folder(folder), Writing(folder), Result(result)
    {
    }
    ~TProfileBatch() = default;  // what was not committed is removed unwritten
    TProfileBatch(const TProfileBatch&) = delete;
    TProfileBatch& operator=(const TProfileBatch&) = delete;

    void Add(TExportedProfile profile, const std::string& path, const std::string& xml)
    {
        Prepared.push_back(
            {std::move(profile), std::make_unique<TPreparedReplace>(path, xml, Writing.Get(), false), path});
        if (Prepared.size() == Size)
            Commit();
    }

    void Commit()
    {
        if (Prepared.empty())
            return;
        const bool synced = SyncFileSystem(Folder);
        for (auto& item : Prepared) {
            try {
                if (synced)
                    item.Replace->Commit();
                else
                    ReplaceFileContent(item.Path, item.Replace->Content(), Writing.Get());
                Result.Written.push_back(std::move(item.Profile));
            } catch (const std::exception& e) {
                Result.Failed.push_back(item.Profile.Entry + ": " + e.what());
            }
        }
        Prepared.clear();
        SyncFolder(Folder);
    }

private:
    static constexpr std::size_t Size = 64;
    struct TItem {
        TExportedProfile Profile;
        std::unique_ptr<TPreparedReplace> Replace;
        std::string Path;
    };
    const std::string& Folder;
    TWritingFolder Writing;
    TProfileExport& Result;
    std::vector<TItem> Prepared;
};

bool OlderThanAMinute(const struct stat& status)
{
    return status.st_mtime < std::time(nullptr) - 60;
}

// Removes from the out folder what an export that ended part-way left: a
// writing folder with the new files in it, and new files made beside the
// profiles, each of their exact shape and older than a minute (an export
// under way has newer ones). Nothing else is touched.
void RemoveLeftovers(const std::string& outFolder)
{
    DIR* listing = ::opendir(outFolder.c_str());
    if (!listing)
        return;
    std::vector<std::string> files, folders;
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        if (IsTemporaryName(name, ReplacingPrefix))
            files.push_back(Join(outFolder, name));
        else if (IsTemporaryName(name, WritingPrefix))
            folders.push_back(Join(outFolder, name));
    }
    ::closedir(listing);
    struct stat status {};
    for (const auto& file : files)
        if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && OlderThanAMinute(status))
            ::unlink(file.c_str());
    for (const auto& folder : folders) {
        if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !OlderThanAMinute(status))
            continue;
        // Only the new files an export makes there: anything else keeps the folder.
        if (DIR* inside = ::opendir(folder.c_str())) {
            while (const dirent* item = ::readdir(inside)) {
                const std::string name = item->d_name;
                const std::string path = Join(folder, name);
                if (IsTemporaryName(name, ReplacingPrefix) && ::lstat(path.c_str(), &status) == 0
                    && S_ISREG(status.st_mode))
                    ::unlink(path.c_str());
            }
            ::closedir(inside);
        }
        ::rmdir(folder.c_str());
    }
}

} // namespace

std::string MacFileStem(std::string_view shown)
{
    std::string stem;
    for (char c : shown) {
        if (c == ':' || c == '-' || c == '.')
            continue;
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
        stem += c;
    }
    return stem.size() == 12 ? stem : std::string();
}

TProfileExport ExportProfiles(const std::string& folder, const std::string& outFolder, TProfileNaming naming,
                              const TExportProgress& progress, const std::optional<std::vector<std::string>>& only)
{
    struct stat status {};
    if (::stat(outFolder.c_str(), &status) != 0)
        throw std::runtime_error(FileError("Cannot write profiles into " + outFolder, errno));
    if (!S_ISDIR(status.st_mode))
        throw std::runtime_error("Cannot write profiles into " + outFolder + ": it is no folder");
    RemoveLeftovers(outFolder);
    std::vector<TEntryFile> entries = EntryFiles(folder);
    TProfileExport result;
    if (only) {
        // The entries named, in the folder's order; a name without an entry
        // file is skipped.
        const std::set<std::string> named(only->begin(), only->end());
        std::set<std::string> found;
        std::erase_if(entries, [&](const TEntryFile& entry) {
            if (!named.contains(entry.Name))
                return true;
            found.insert(entry.Name);
            return false;
        });
        for (const auto& name : *only)
            if (!found.contains(name))
                result.Skipped.push_back(name + ": no entry " + name + std::string(EntryExtension)
                                         + ": back it up first");
    }
    const TKeptPages pages(folder);
    const bool byMac = naming == TProfileNaming::ByMac;
    const std::size_t total = entries.size() * (byMac ? 2 : 1);
    std::size_t done = 0;
    auto goOn = [&] { return !progress || progress(++done, total); };
    result.Entries = entries.size();
    // First the file each entry goes to, so that entries sharing one are
    // known before any of them is written.
    std::vector<TPlanned> planned;
    std::map<std::string, std::vector<std::string>> namesOfStem;
    for (const auto& entry : entries) {
        std::string stem = byMac ? std::string() : entry.Name;
        if (byMac) {
            try {
                const auto page = pages.Current(entry.File);
                if (!page) {
                    result.Skipped.push_back(entry.Name + ": no page is kept: refresh it from its adapter");
                } else {
                    const std::string& shown = ReadPageDetails(*page).MacAddress;
                    stem = MacFileStem(shown);
                    if (stem.empty())
                        result.Skipped.push_back(entry.Name + (shown.empty() ? ": its page shows no MAC address"
                                                                             : ": its page's MAC address \"" + shown
                                                                                   + "\" is not twelve hex digits"));
                }
            } catch (const std::exception& e) {
                result.Failed.push_back(entry.Name + ": " + e.what());
            }
            if (!goOn()) {
                result.Stopped = true;
                return result;
            }
            if (stem.empty())
                continue;
        }
        namesOfStem[stem].push_back(entry.Name);
        planned.push_back({&entry, std::move(stem)});
    }
    for (const auto& [stem, names] : namesOfStem) {
        if (names.size() < 2)
            continue;
        std::string text;
        for (const auto& name : names)
            text += (text.empty() ? "" : ", ") + name;
        result.Refused.push_back(text + (byMac ? ": one MAC address " : ": one file ") + stem
                                 + (byMac ? "; none of them is written" : ".xml; none of them is written"));
    }

    TProfileBatch batch(outFolder, result);
    for (const auto& [entry, stem] : planned) {
        if (namesOfStem[stem].size() == 1) {
            try {
                const auto page = pages.Current(entry->File);
                if (!page) {
                    result.Skipped.push_back(entry->Name + ": no page is kept: refresh it from its adapter");
                } else {
                    TSipura config;
                    config.LoadFromFile(Join(folder, entry->File));
                    TProfileOut profile = WriteProfile(config.Values, ReadPageDetails(*page));
                    const std::string file = stem + ".xml";
                    batch.Add({entry->Name, file, std::move(profile.LeftOut)}, Join(outFolder, file), profile.Xml);
                }
            } catch (const std::exception& e) {
                result.Failed.push_back(entry->Name + ": " + e.what());
            }
        }
        if (!goOn()) {
            result.Stopped = true;
            break;
        }
    }
    batch.Commit();
    return result;
}
