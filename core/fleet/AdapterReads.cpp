/*
 * Keeps what a worker read from an adapter as its entry, and builds the fetch-and-pause pair that
 * read-backs after a write use. KeepAsEntry takes the MAC from the raw page, compresses the page
 * and hands both texts to the entry's versions. The lambdas that SleepingReadBackWays returns hold
 * `http` and `lastFailure` by reference, so both must outlive the returned ways.
 */
#include "fleet/AdapterReads.h"

#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "fleet/Inventory.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <algorithm>
#include <thread>

void KeepAsEntry(TSipura& config, const std::string& folder, const std::string& name, TStateSource source)
{
    // This must run before Data is cleared below, since the MAC is read from the raw page text.
    if (source.Mac.empty())
        source.Mac = ReadInventory(config.Data).Mac;
    std::string page = CompressPage(config.Data);
    // Only the compressed copy is needed from here on, so the raw page is dropped and its memory
    // released before the entry is written.
    config.Data.clear();
    config.Data.shrink_to_fit();
    const TEntryPaths paths = EntryPathsOf(folder, name);
    TEntryVersions(paths.Folder).Replace(paths.File, config.SaveToText(), std::move(page), source);
}

TReadBackWays SleepingReadBackWays(TDeviceHttp& http, std::string address, std::string pagePath,
                                   std::exception_ptr& lastFailure, std::function<bool()> stopAsked)
{
    TReadBackWays ways;
    ways.Fetch = [&http, address = std::move(address), pagePath = std::move(pagePath),
                  &lastFailure](std::chrono::milliseconds left) -> std::optional<std::string> {
        // The timeout is narrowed to the time left so that one fetch cannot run past the caller's
        // deadline; it is put back on success and on DeviceError alike.
        const auto saved = http.ExchangeTimeout;
        http.ExchangeTimeout = std::min(saved, left);
        try {
            std::string page = http.Fetch(address, pagePath);
            http.ExchangeTimeout = saved;
            return page;
        } catch (const DeviceError&) {
            http.ExchangeTimeout = saved;
            lastFailure = std::current_exception();
            return std::nullopt;
        }
    };
    ways.Wait = [&lastFailure, stopAsked = std::move(stopAsked)](std::chrono::milliseconds span) {
        // A stop ends the read-backs by throwing the last fetch failure, so the caller sees why
        // the adapter did not answer, or NoSettingsReason when no fetch failed.
        if (stopAsked && stopAsked()) {
            if (lastFailure)
                std::rethrow_exception(lastFailure);
            throw DeviceError(NoSettingsReason);
        }
        std::this_thread::sleep_for(span);
    };
    return ways;
}
