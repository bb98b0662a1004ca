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
        {"", "000E08123456", "Adapter-123456"},
        {"Linksys PAP2 / v2", "12345", "Linksys-PAP2-v2"},
        {"..", "", "Adapter"},
        {"SPA\xE9 3000", "", "SPA-3000"},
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

} // namespace
