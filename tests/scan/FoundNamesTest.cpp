// The names adapters found by a scan are listed under.
#include "scan/FoundNames.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FoundNames, ProductAndTheLastSixHexDigitsOfTheMacNumberedWhileTaken)
{
    struct TCase {
        const char* Product;
        const char* Mac;
        const char* Name;
    };
    const TCase cases[] = {
        {"SPA-941", "00:0E:08:DF:60:AE", "SPA-941-DF60AE"},
        {"SPA-3000", "000e08123456", "SPA-3000-123456"},
        {"PAP2T", "", "PAP2T"},
        {"Linksys PAP2 / v2", "12345", "Linksys-PAP2-v2"},
        {"SPA\xE9 3000", "", "SPA-3000"},
        {"--SPA-941", "", "SPA-941"},
        // A product that makes no name: nothing left, too long, or a start
        // kept for the writers' temporary files and hidden files.
        {"", "000E08123456", "adapter-123456"},
        {"..", "", "adapter"},
        {"\xE9\xE9 / ##", "000E08123456", "adapter-123456"},
        {".replace-AbC123", "00:0E:08:DF:60:AE", "adapter-DF60AE"},
        {".keep-x", "00:0E:08:DF:60:AE", "adapter-DF60AE"},
        {".hidden", "", "adapter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Product);
        TFoundAdapter found{0, TFoundState::Adapter, c.Product, "", c.Mac, ""};
        EXPECT_EQ(FoundAdapterName(found, [](const std::string&) { return false; }), c.Name);
    }

    const std::set<std::string> taken = {"SPA-941-DF60AE", "SPA-941-DF60AE-2"};
    TFoundAdapter found{0, TFoundState::Adapter, "SPA-941", "", "00:0E:08:DF:60:AE", ""};
    EXPECT_EQ(FoundAdapterName(found, [&](const std::string& name) { return taken.count(name) > 0; }),
              "SPA-941-DF60AE-3");
}

TEST(FoundNames, ALongProductGivesTheMacNameAndNoNameIsLongerThan64Bytes)
{
    const std::string letters(300, 'x');
    TFoundAdapter found{0, TFoundState::Adapter, letters, "", "00:0E:08:DF:60:AE", ""};
    EXPECT_EQ(FoundAdapterName(found, [](const std::string&) { return false; }), "adapter-DF60AE");

    // The longest product kept, numbered far, stays within 64 bytes.
    for (std::size_t length = 40; length <= 70; ++length) {
        found.Product = std::string(length, 'y');
        std::size_t asked = 0;
        const std::string name = FoundAdapterName(found, [&](const std::string&) { return ++asked < 100000; });
        EXPECT_LE(name.size(), 64u) << name;
    }
}

} // namespace
