// Pages of the adapter's shape, the real one where it is at hand: the fields
// found, and the round trip page -> fields -> entry file -> fields -> upload.
#include "AdapterPage.h"
#include "files/FileReplace.h"
#include "RealPage.h"
#include "config/Sipura.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Page -> fields -> file -> fields -> body must equal page -> fields -> body,
// and writing the fields read back must give the same file bytes.
void ExpectRoundTrip(const std::string& page)
{
    TSipura fromPage;
    fromPage.Data = page;
    fromPage.ParsePage();
    const auto path = (fs::temp_directory_path() / ("dovrani-roundtrip-" + std::to_string(::getpid()) + ".Sipura")).string();
    fromPage.SaveToFile(path);
    const std::string file = ReadWholeFile(path);

    TSipura fromFile;
    fromFile.LoadFromFile(path);
    EXPECT_EQ(fromFile.BuildPostData(), fromPage.BuildPostData());
    ASSERT_EQ(fromFile.Values.Count(), fromPage.Values.Count());
    fromFile.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), file);
    fs::remove(path);
}

TEST(RealAdapterPage, FieldsAndRoundTrip)
{
    if (!fs::exists(RealPagePath()))
        GTEST_SKIP() << "no real adapter page at " << RealPagePath();
    TSipura sipura;
    sipura.Data = ReadWholeFile(RealPagePath());
    sipura.ParsePage();

    ASSERT_EQ(sipura.Values.Count(), 627u);
    EXPECT_EQ(sipura.Values[0].Name, "30639");
    EXPECT_EQ(sipura.Values[0].Size, 70);
    EXPECT_EQ(sipura.Values[1].Name, "30959");
    EXPECT_EQ(sipura.Values[2].Name, "31087");
    EXPECT_EQ(sipura.Values[2].Value, "80");

    const auto* webServer = sipura.FindProperty("30959");
    ASSERT_TRUE(webServer && webServer->Options);
    EXPECT_EQ(webServer->Value, "yes");
    EXPECT_EQ(webServer->Options->Count(), 2u);
    const auto* dnsOrder = sipura.FindProperty("30127");
    ASSERT_TRUE(dnsOrder && dnsOrder->Options);
    EXPECT_EQ(dnsOrder->Value, "Manual");  // "selected" written after the value
    EXPECT_EQ(dnsOrder->Options->Items[1].Label, "Manual,DHCP");
    EXPECT_EQ(sipura.FindProperty("P5039")->Value, "*************");
    EXPECT_EQ(sipura.FindProperty("4207")->Value, "no");

    for (const auto& record : sipura.Values)
        EXPECT_NE(record.Value, "Submit All Changes");
    EXPECT_EQ(sipura.BuildPostData().find("Undo"), std::string::npos);

    ExpectRoundTrip(sipura.Data);
}

TEST(GeneratedAdapterPage, ShowsItsFieldsAndRoundTrips)
{
    const auto fields = MakeAdapterFields();
    const std::string page = RenderAdapterPage(fields);
    TSipura sipura;
    sipura.Data = page;
    sipura.ParsePage();
    ASSERT_EQ(sipura.Values.Count(), fields.Count());
    for (std::size_t i = 0; i < fields.Count(); ++i) {
        EXPECT_EQ(sipura.Values[i].Name, fields[i].Name);
        EXPECT_EQ(sipura.Values[i].Value, fields[i].Value);
        EXPECT_EQ(sipura.Values[i].Options.has_value(), fields[i].Options.has_value());
    }
    ExpectRoundTrip(page);
}

} // namespace
