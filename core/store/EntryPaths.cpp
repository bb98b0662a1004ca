/*
 * Derives every path of an entry from the entries folder and its file name. EntryPathsOf adds the
 * extension and hands over to EntryPathsOfFile, which checks the name first, then builds each path
 * with JoinPath, so a bad name throws before any path exists.
 */
#include "store/EntryPaths.h"

#include "config/Sipura.h"
#include "store/EntryHistory.h"
#include "store/EntryVersions.h"

#include <stdexcept>

namespace {

// The kept page of the entry now, in its versions folder.
constexpr std::string_view KeptPageFile = "Entry.page.gz";

} // namespace

std::string JoinPath(const std::string& folder, std::string_view name)
{
    // Gives paths relative to the working directory, as a user typed them.
    if (folder.empty() || folder == ".")
        return std::string(name);
    std::string path = folder;
    // "a/" and "x" give "a/x", not "a//x".
    if (path.back() != '/')
        path += '/';
    path += name;
    return path;
}

void CheckEntryFile(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name == VersionsFolder
        || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw std::runtime_error("Invalid entry file name " + name);
}

TEntryPaths EntryPathsOfFile(const std::string& folder, std::string_view entryFile)
{
    TEntryPaths paths;
    paths.File = std::string(entryFile);
    CheckEntryFile(paths.File);
    paths.Folder = folder.empty() ? "." : folder;
    // Strictly longer, so a file that is only the extension keeps the whole file name as its name
    // instead of an empty one.
    paths.Name = entryFile.size() > EntryExtension.size() && entryFile.ends_with(EntryExtension)
                     ? std::string(entryFile.substr(0, entryFile.size() - EntryExtension.size()))
                     : paths.File;
    paths.Entry = JoinPath(paths.Folder, paths.File);
    // The versions folder takes the whole file name, extension included.
    paths.Versions = JoinPath(JoinPath(paths.Folder, VersionsFolder), paths.File);
    paths.KeptPage = JoinPath(paths.Versions, KeptPageFile);
    paths.History = JoinPath(paths.Versions, HistoryFile);
    return paths;
}

TEntryPaths EntryPathsOf(const std::string& folder, std::string_view name)
{
    return EntryPathsOfFile(folder, std::string(name) + std::string(EntryExtension));
}
