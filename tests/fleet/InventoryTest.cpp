#include "fleet/Inventory.h"

#include "AdapterPage.h"

#include <gtest/gtest.h>

namespace {

// Every layout the simulator shows names its product, software, MAC
// address and serial number.
TEST(Inventory, EveryModelShowsItsMacAddressAndSerialNumber)
{
    struct TCase {
        TAdapterModel Model;
        TAdapterInventory Expected;
    };
    const TCase cases[] = {
        {TAdapterModel::Phone, {"SPA-3000", "3.1.20(GW)", "000E08123456", "88012BA00042"}},
        {TAdapterModel::TwoPort, {"PAP2T", "5.1.5(LS)", "0018F8654321", "FL6000A00042"}},
        {TAdapterModel::Router, {"SPA-2102", "3.3.6", "001310ABCDEF", "FM500GA00042"}},
    };
    for (const auto& [model, expected] : cases) {
        const TAdapterInventory inventory = ReadInventory(RenderAdapterPage(MakeAdapterFields(), model));
        EXPECT_EQ(inventory.Product, expected.Product);
        EXPECT_EQ(inventory.Software, expected.Software);
        EXPECT_EQ(inventory.Mac, expected.Mac);
        EXPECT_EQ(inventory.Serial, expected.Serial);
    }
}

// A label far down the page, after the settings, is found as the whole
// page's details find it.
TEST(Inventory, ALabelAfterTheSettingsIsFound)
{
    std::string page = RenderAdapterPage(MakeAdapterFields(), TAdapterModel::TwoPort);
    const std::string mac = "<td>MAC Address:</td><td><font color=\"darkblue\">0018F8654321</font></td>";
    page.erase(page.find(mac), mac.size());
    const std::string late = "<table><tr><td>MAC Address:<td>AABBCCDDEEFF</table>";
    page.insert(page.rfind("</form>"), late);
    ASSERT_GT(page.size(), 50000u);
    const TAdapterInventory inventory = ReadInventory(page);
    EXPECT_EQ(inventory.Mac, "AABBCCDDEEFF");
    EXPECT_EQ(inventory.Product, "PAP2T");
}

} // namespace
