// Finding the adapters on a network: one GET of the page at every address
// of a few ranges, many at once on one Asio loop, each bounded in time from
// its connect to its answer's end. It asks and never logs in: no POST, no
// credentials, no cookies; a 401 is only noted.
#pragma once

#include "device/DeviceAddress.h"
#include "scan/ScanRange.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TFoundState {
    Adapter,  // answered with a page that holds settings
    Login,    // answered 401: an adapter that asks for a login
};

struct TFoundAdapter {
    std::uint32_t Address = 0;
    TFoundState State = TFoundState::Adapter;
    // As the page names them; empty where it names none, and for a login.
    std::string Product;
    std::string Software;
    std::string Mac;
    // Where a router that links its voice section keeps its telephone
    // settings (VoicePagePath); empty for any other adapter.
    std::string VoicePage;
};

struct TScanSettings {
    std::uint16_t Port = 80;
    std::string PagePath = std::string(DefaultPagePath);
    // Addresses asked at once.
    unsigned Jobs = 256;
    // Each address's whole exchange, from its connect to its answer's end.
    std::chrono::milliseconds Timeout{1500};
};

struct TScanProgress {
    std::uint64_t Asked = 0;  // addresses done with, of
    std::uint64_t Total = 0;
    std::size_t Found = 0;    // adapters found so far, those asking for a login included
};

// The address of what was found as the adapter list writes it: dotted
// decimal, and ":PORT" where the port isn't 80.
std::string ScanAddress(std::uint32_t address, std::uint16_t port);

class TAdapterScan {
public:
    explicit TAdapterScan(TScanSettings settings) : Settings(std::move(settings)) {}

    // Asks every address of `blocks` once, on the calling thread, and
    // returns the adapters found in address order. After Cancel, what was
    // found until then.
    std::vector<TFoundAdapter> Run(const std::vector<TAddressBlock>& blocks);

    // May be called from any thread: the scan stops within ProgressEvery,
    // the exchanges under way dropped.
    void Cancel() { Cancelled = true; }
    bool WasCancelled() const { return Cancelled; }

    // After Run: the addresses that could not be asked at all, the process
    // having had no descriptor free for them for a long while. None are
    // counted as no adapter.
    std::uint64_t NotAskedCount() const { return NotAsked; }

    // Told how far the scan is, on the scan's thread, every ProgressEvery
    // and once at its end.
    std::function<void(const TScanProgress&)> Progress;
    static constexpr std::chrono::milliseconds ProgressEvery{100};

    // The longest answer head and page taken; a longer answer is no
    // adapter's.
    static constexpr std::uint64_t MaxPage = 4 * 1024 * 1024;

private:
    TScanSettings Settings;
    std::atomic<bool> Cancelled{false};
    std::uint64_t NotAsked = 0;
};
