#include "Entries.h"

#include "CliError.h"
#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <algorithm>
#include <thread>

void CheckEntryName(const std::string& name)
{
    if (name.empty())
        throw UsageError("an entry name can't be empty");
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw UsageError("an entry name is a file name in the folder of the entries and can't hold \"/\": " + name);
}

void CheckNewEntryName(const std::string& name)
{
    CheckEntryName(name);
    if (const std::string problem = TemporaryNameProblem(name); !problem.empty())
        throw UsageError(problem + ": " + name);
}

std::string EntryPath(const std::string& folder, const std::string& name)
{
    std::string file = name + std::string(EntryExtension);
    return folder == "." ? file : folder + "/" + file;
}

std::string PagePathOption(const std::optional<std::string>& pagePath)
{
    std::string path = pagePath.value_or(std::string(DefaultPagePath));
    try {
        CheckPagePath(path);
    } catch (const DeviceError& e) {
        throw UsageError(std::string(e.what()) + ": " + path);
    }
    return path;
}

TAdapterPlace AdapterPlace(const std::string& address, const std::optional<std::string>& pagePath)
{
    TAdapterPlace adapter;
    try {
        adapter.Address = NormalAddress(address);
        CheckAddress(adapter.Address);
    } catch (const DeviceError& e) {
        throw UsageError(e.what());
    }
    adapter.PagePath = PagePathOption(pagePath);
    return adapter;
}

void FetchConfiguration(TDeviceHttp& http, const TAdapterPlace& adapter, TSipura& config)
{
    // A page without settings (an empty one too) fails as the exchange
    // would: a backup that stores nothing has to say so.
    ReadPageSettings(config, http.Fetch(adapter.Address, adapter.PagePath));
}

TFetched FetchIntoEntry(TDeviceHttp& http, const TAdapterPlace& adapter, const std::string& folder,
                        const std::string& name)
{
    TSipura config;
    FetchConfiguration(http, adapter, config);
    TFetched fetched;
    fetched.VoiceNote = VoicePageNote(config.Data, adapter.PagePath);
    KeepAsEntry(config, folder, name);
    fetched.Settings = config.Values.Count();
    return fetched;
}

void KeepAsEntry(TSipura& config, const std::string& folder, const std::string& name)
{
    std::string page = CompressPage(config.Data);
    config.Data.clear();
    config.Data.shrink_to_fit();
    // What the entry held is kept as a version first; the page is kept
    // beside the entry.
    TEntryVersions(folder).Replace(name + std::string(EntryExtension), config.SaveToText(), std::move(page));
}

std::string VoiceNoteText(const TFetched& fetched)
{
    if (fetched.VoiceNote.empty())
        return {};
    return "; " + fetched.VoiceNote + " (--page " + std::string(VoicePagePath) + " reads it)";
}

TReadBackWays ReadBackWays(TDeviceHttp& http, const TAdapterPlace& adapter, std::exception_ptr& lastFailure,
                           std::function<bool()> stopAsked)
{
    TReadBackWays ways;
    ways.Fetch = [&http, adapter, &lastFailure](std::chrono::milliseconds left) -> std::optional<std::string> {
        const auto saved = http.ExchangeTimeout;
        http.ExchangeTimeout = std::min(saved, left);
        try {
            std::string page = http.Fetch(adapter.Address, adapter.PagePath);
            http.ExchangeTimeout = saved;
            return page;
        } catch (const DeviceError&) {
            http.ExchangeTimeout = saved;
            lastFailure = std::current_exception();
            return std::nullopt;
        }
    };
    ways.Wait = [&lastFailure, stopAsked = std::move(stopAsked)](std::chrono::milliseconds span) {
        if (stopAsked && stopAsked()) {
            if (lastFailure)
                std::rethrow_exception(lastFailure);
            throw DeviceError(NoSettingsReason);
        }
        std::this_thread::sleep_for(span);
    };
    return ways;
}
