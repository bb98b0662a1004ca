// What is known of an adapter from its page: product, software, MAC address
// and serial number as the page shows them, and, for a listed adapter, when
// its entry was last backed up. Read from a fetched page or from the page
// kept with the entry (store/KeptPages.h), without asking the adapter.
#pragma once

#include "fleet/AdapterList.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct TAdapterInventory {
    std::string Product;
    std::string Software;
    std::string Mac;
    std::string Serial;
};

// The inventory a page shows.
TAdapterInventory ReadInventory(std::string_view page);

struct TKeptAdapter {
    TAdapterLine Adapter;
    TAdapterInventory Inventory;                      // empty where no page is kept
    std::optional<std::chrono::sys_seconds> BackedUp;  // when its entry was last written; none without an entry
};

// What the folder `folder` knows of a listed adapter: its entry's kept page
// and the time of its entry file. A page that can't be read counts as none.
TKeptAdapter ReadKeptAdapter(const std::string& folder, const TAdapterLine& adapter);

// When the configuration of entry `entryFile` of `folder` last changed: when
// the entry took the content it holds now (a state is kept only where the
// content differs from the one before). None without an entry file, or
// where its history can't be read.
std::optional<std::chrono::sys_seconds> LastChanged(const std::string& folder, const std::string& entryFile);

// `time` as ISO 8601 in UTC ("2026-12-15T19:44:11Z").
std::string IsoTime(std::chrono::sys_seconds time);
