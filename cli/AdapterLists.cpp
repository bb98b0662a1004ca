#include "AdapterLists.h"

#include "CliError.h"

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
