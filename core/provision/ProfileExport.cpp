#include "provision/ProfileExport.h"

#include "compare/FlatProfile.h"
#include "config/Sipura.h"
#include "files/FileReplace.h"
#include "store/KeptPages.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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

// Profiles written a batch at a time: each into a new file beside its own,
// the batch synced at once, then each renamed over its file, so that every
// file is replaced whole and survives a crash without a sync of its own.
class TProfileBatch {
public:
    TProfileBatch(const std::string& folder, TProfileExport& result) : Folder(folder), Result(result) {}
    ~TProfileBatch() = default;  // what was not committed is removed unwritten
    TProfileBatch(const TProfileBatch&) = delete;
    TProfileBatch& operator=(const TProfileBatch&) = delete;

    void Add(TExportedProfile profile, const std::string& path, const std::string& xml)
    {
        Prepared.push_back({std::move(profile), std::make_unique<TPreparedReplace>(path, xml, "", false), path});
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
                    ReplaceFileContent(item.Path, item.Replace->Content());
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
    TProfileExport& Result;
    std::vector<TItem> Prepared;
};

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
                              const TExportProgress& progress)
{
    std::error_code error;
    if (!fs::is_directory(outFolder, error))
        throw std::runtime_error("Cannot write profiles into " + outFolder + ": it is no folder");
    const std::vector<TEntryFile> entries = EntryFiles(folder);
    const TKeptPages pages(folder);
    const bool byMac = naming == TProfileNaming::ByMac;
    const std::size_t total = entries.size() * (byMac ? 2 : 1);
    std::size_t done = 0;
    auto goOn = [&] { return !progress || progress(++done, total); };

    TProfileExport result;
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
