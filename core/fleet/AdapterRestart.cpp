/*
 * Restarts an adapter and polls its page until it is back or a deadline passes. WaitForRestart
 * uses only the Fetch half of the sleeping read-back ways and does its own sleeping. It tracks
 * whether the adapter was ever unreachable and lets the caller's `accept` judge each page that has
 * settings. RestartAdapter asks for the reboot, then waits with an `accept` that takes the first
 * page once the adapter was seen away or a grace time has passed.
 */
#include "fleet/AdapterRestart.h"

#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "device/ResyncPath.h"
#include "fleet/AdapterReads.h"
#include "text/Printable.h"

#include <algorithm>
#include <exception>
#include <thread>

std::optional<TSipura> WaitForRestart(TDeviceHttp& http, const std::string& address, const std::string& pagePath,
                                      std::chrono::steady_clock::time_point deadline, const TAcceptPage& accept,
                                      std::chrono::milliseconds pause)
{
    // No stopAsked is given, so the Wait half is never used here; lastFailure only receives the
    // fetch failures.
    std::exception_ptr lastFailure;
    const TReadBackWays ways = SleepingReadBackWays(http, address, pagePath, lastFailure);
    bool wentAway = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // The time left is passed in, so a single fetch is bounded by the deadline.
        if (std::optional<std::string> text = ways.Fetch(left)) {
            TSipura page;
            bool withSettings = true;
            try {
                ReadPageSettings(page, std::move(*text));
            } catch (const DeviceError&) {
                // A restarting adapter may show a page without settings first.
                withSettings = false;
                wentAway = true;
            }
            if (withSettings && accept(page, wentAway))
                return page;
        } else {
            // A fetch that failed counts as the adapter having gone away, just as a page without
            // settings does.
            wentAway = true;
        }
        const auto rest = deadline - std::chrono::steady_clock::now();
        if (rest <= std::chrono::steady_clock::duration::zero())
            return std::nullopt;
        // The sleep never runs past the deadline. With a pause of 500 ms and 200 ms left, it
        // sleeps 200 ms, and the next pass then finds no time left and returns none.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, rest));
    }
}

TFleetResult RestartAdapter(TDeviceHttp& http, const TAdapterLine& adapter, const std::string& defaultPage,
                            std::chrono::seconds wait, std::chrono::milliseconds pause)
{
    TFleetResult result;
    result.Adapter = adapter;
    try {
        // If the reboot request itself fails, no wait follows.
        http.Fetch(adapter.Address, RebootPath);
    } catch (const DeviceError& e) {
        result.Error = "the adapter did not take the restart: " + Printable(e.what());
        return result;
    }
    const auto asked = std::chrono::steady_clock::now();
    // With a wait of 60 s the grace is min(15 s, 30 s) = 15 s. With 20 s it is 10 s, and with 25 s
    // it is 12 s, because the halving is in whole seconds.
    const auto grace = std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(15), wait / 2);
    const std::string pagePath = AdapterPage(adapter, defaultPage);
    std::optional<TSipura> page = WaitForRestart(
        http, adapter.Address, pagePath, asked + wait,
        [&](TSipura&, bool wentAway) { return wentAway || std::chrono::steady_clock::now() - asked >= grace; },
        pause);
    if (!page) {
        result.Error = "not back within " + std::to_string(wait.count()) + " s";
        return result;
    }
    // What is reported comes from the page the adapter showed after it came back.
    result.Inventory = ReadInventory(page->Data);
    result.Ok = true;
    return result;
}
