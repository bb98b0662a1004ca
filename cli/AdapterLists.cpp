/*
 * Wraps the reads and checks of the fleet adapter list so that a TAdapterListError becomes a usage
 * error and any other exception a TCliError with ExitLocal. ChosenAdapters builds on
 * ReadFolderList and RequireWellFormed, so a missing list, a bad line or an unknown name stops it
 * before any adapter is chosen.
 */
#include "AdapterLists.h"

#include "CliError.h"

#include <algorithm>
#include <iostream>

TAdapterList ReadDeviceList(const std::string& path)
{
    try {
        return TAdapterList::Read(path);
    } catch (const TAdapterListError& e) {
        throw UsageError(e.what());
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
}

TAdapterList ReadFolderList(const std::string& folder)
{
    const std::string path = AdapterListPath(folder);
    try {
        // An empty result from ReadOfFolder means the folder has no list; that case leaves the try
        // and reaches the usage error below, outside the handlers.
        if (auto list = TAdapterList::ReadOfFolder(folder))
            return std::move(*list);
    } catch (const TAdapterListError& e) {
        throw UsageError(e.what());
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
    throw UsageError("no adapter list: " + path + " is missing (add adapters with dovrani-cli adapters add, or give --list)");
}

std::size_t NameBadLines(const TAdapterList& list)
{
    for (const auto& bad : list.BadLines())
        std::cerr << "dovrani-cli: " << list.BadLineMessage(bad) << "\n";
    std::cerr << std::flush;
    return list.BadLines().size();
}

void RequireWellFormed(const TAdapterList& list)
{
    try {
        list.RequireWellFormed();
    } catch (const TAdapterListError& e) {
        throw UsageError(e.what());
    }
}

std::vector<TAdapterLine> ChosenAdapters(const std::string& folder, const std::vector<std::string>& names)
{
    const TAdapterList list = ReadFolderList(folder);
    RequireWellFormed(list);
    // Every name is checked before any adapter is chosen, so one unknown name refuses the whole
    // choice. A name given twice still picks its adapter once, because the loop below walks the
    // list and not `names`.
    for (const auto& name : names)
        if (!list.Find(name))
            throw UsageError("no adapter " + name + " in " + AdapterListPath(folder));
    std::vector<TAdapterLine> chosen;
    for (const TAdapterLine& line : list.Adapters())
        if (names.empty() || std::find(names.begin(), names.end(), line.Name) != names.end())
            chosen.push_back(line);
    return chosen;
}
