#include "Entries.h"

#include "CliError.h"
#include "device/DeviceHttp.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

void CheckEntryName(const std::string& name)
{
    if (name.empty())
        throw UsageError("an entry name can't be empty");
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw UsageError("an entry name is a file name in the folder of the entries and can't hold \"/\": " + name);
}

std::string EntryPath(const std::string& folder, const std::string& name)
{
    std::string file = name + std::string(EntryExtension);
    return folder == "." ? file : folder + "/" + file;
}

void FetchConfiguration(TDeviceHttp& http, const std::string& address, TSipura& config)
{
    std::string page = http.Fetch(address);
    // The window keeps the entry as it was and says nothing; a backup that
    // stores nothing has to say so.
    if (page.empty())
        throw DeviceError("the adapter sent an empty page");
    config.Data = std::move(page);
    config.ParsePage();
}

std::size_t FetchIntoEntry(TDeviceHttp& http, const std::string& address, const std::string& folder,
                           const std::string& name)
{
    TSipura config;
    FetchConfiguration(http, address, config);
    std::string page = CompressPage(config.Data);
    config.Data.clear();
    config.Data.shrink_to_fit();
    // What the entry held is kept as a version first; the page is kept
    // beside the entry.
    TEntryVersions(folder).Replace(name + std::string(EntryExtension), config.SaveToText(), std::move(page));
    return config.Values.Count();
}
