// Setting names on a small page with odd captions and on the real page, and
// matching two pages whose field numbers all differ by setting name.
#include "compare/SettingNames.h"

#include "files/FileReplace.h"
#include "RealPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

// The caller supplies the TSipura, so its parsed Values stay available afterwards, as MatchByName
// and WriteByName need. ParsePage must run before ReadPageDetails reads from it.
TPageDetails DetailsOf(const std::string& page, TSipura& sipura)
{
    sipura.Data = page;
    sipura.ParsePage();
    return ReadPageDetails(sipura);
}

std::map<std::string, std::string> NamesByField(const TPageDetails& details)
{
    // Names is indexed in parallel with details.Fields, so entry i names field i; emplace keeps
    // the first name if a field name occurs twice.
    const auto names = NameSettings(details);
    std::map<std::string, std::string> byField;
    for (std::size_t i = 0; i < details.Fields.size(); ++i)
        byField.emplace(details.Fields[i].Name, names.Names[i]);
    return byField;
}

// Tabs, sections and captions as the adapters lay them out.
const char* const OddPage =
    "<html><body><form>"
    "<div class=\"tab-page\" id=\"SIP\"><table>"
    "<tr><td><font class=\"labelft\">SIP Timer Values (sec)</font>"
    "<tr><td>SIP T1:<td><input name=\"1\" value=\".5\"><td>A &amp; B / C:<td><input name=\"2\">"
    "<tr><td> Caf\xe9  Mode :<td><input name=\"3\"><td><td><input name=\"4\">"
    "</table></div>"
    "<div class=\"tab-page\" id=\"Ext 2\"><table>"
    "<tr><td><font class=\"labelft\">Line Key 9</font>"
    "<tr><td>SIP TOS/DiffServ Value:<td><input name=\"5\"><td>Line Enable:<td><select name=\"6\">"
    "<option value=\"1\" selected>yes</option></select>"
    "</table></div>"
    "<div class=\"tab-page\" id=\"Phone\"><table>"
    "<tr><td>Extension:<td><input name=\"7\">"
    "<tr><td><font class=\"labelft\">Line Key 3</font>"
    "<tr><td>Extension:<td><input name=\"8\">"
    "<tr><td><font class=\"labelft\">Line Key 3b</font>"
    "<tr><td>Short-Name_x:<td><input name=\"9\">"
    "<tr><td>SIP T1:<td><input name=\"10\">"
    "</table></div>"
    "<div class=\"tab-page\" id=\"User\"><table><tr><td>Speed Dial 2:<td><input name=\"11\"></table></div>"
    "<div class=\"tab-page\" id=\"Line 12\"><table><tr><td>Cfwd:<td><input name=\"12\"></table></div>"
    "</form></body></html>";

TEST(SettingNames, OddCaptionsTabsAndSections)
{
    TSipura page;
    const auto details = DetailsOf(OddPage, page);
    // A field with an empty caption keeps its field number as its name ("4"). A tab id ending in a
    // number adds "_N_" (fields 5, 6 and 12), and field 5 sits under section "Line Key 9" yet
    // takes the tab's 2. Section "Line Key 3" suffixes field 8, while field 7, before the section,
    // stays plain. "Line Key 3b" and the tab "User" add nothing. A repeated name is left empty, as
    // for field 10.
    EXPECT_EQ(NamesByField(details), (std::map<std::string, std::string>{
        {"1", "SIP_T1"}, {"2", "A___B___C"}, {"3", "Caf__Mode"}, {"4", "4"},
        {"5", "SIP_TOS_DiffServ_Value_2_"}, {"6", "Line_Enable_2_"},  // the tab wins over the section
        {"7", "Extension"}, {"8", "Extension_3_"}, {"9", "Short-Name_x"}, {"10", ""},
        {"11", "Speed_Dial_2"}, {"12", "Cfwd_12_"}}));
    const auto names = NameSettings(details);
    // Field is the index of the field left without a name, and Taken is the index of the field
    // that already holds it.
    ASSERT_EQ(names.Repeated.size(), 1u);  // the second "SIP T1" keeps no name
    EXPECT_EQ(names.Repeated[0].Name, "SIP_T1");
    EXPECT_EQ(details.Fields[names.Repeated[0].Field].Name, "10");
    EXPECT_EQ(details.Fields[names.Repeated[0].Taken].Name, "1");
}

TEST(SettingNames, RealPageNamesEveryFieldOnce)
{
    if (!std::filesystem::exists(RealPagePath()))
        GTEST_SKIP() << "no real adapter page at " << RealPagePath();
    TSipura page;
    const auto details = DetailsOf(ReadWholeFile(RealPagePath()), page);
    const auto names = NameSettings(details);
    ASSERT_EQ(names.Names.size(), 627u);
    // The streamed message is built only when the check fails, that is when Repeated is non-empty,
    // so Repeated[0] is not read on an empty vector.
    EXPECT_TRUE(names.Repeated.empty()) << names.Repeated.size() << " repeated, first " << names.Repeated[0].Name;
    // 627 distinct values among 627 names means no two fields share a name, an empty one included.
    EXPECT_EQ(std::set<std::string>(names.Names.begin(), names.Names.end()).size(), 627u);
    const auto byField = NamesByField(details);
    EXPECT_EQ(byField.at("11759"), "Line_Enable_1_");
    EXPECT_EQ(byField.at("22511"), "SIP_T1");
    EXPECT_EQ(byField.at("49327"), "Extension_3_");
    EXPECT_EQ(std::count(names.Names.begin(), names.Names.end(), "SIP_TOS_DiffServ_Value_2_"), 1);
}

// The same settings under other numbers, in another order, one choice
// offering its labels in capitals and one setting on each side only.
TEST(SettingNames, MatchByNameAcrossFieldNumbers)
{
    // The entry and adapter pages hold the same captions under different field numbers and in
    // reverse order. Each side also has one caption of its own ("Only Here", "Only There").
    const std::string entryPage =
        "<body><div class=\"tab-page\" id=\"Ext 1\"><table>"
        "<tr><td>Line Enable:<td><select name=\"100\"><option value=\"1\" selected>yes</option>"
        "<option value=\"0\">no</option></select>"
        "<tr><td>Proxy:<td><input name=\"101\" value=\"sip.example\">"
        "<tr><td>Password:<td><input name=\"102\" value=\"*****\">"
        "<tr><td>Mode:<td><select name=\"103\"><option value=\"a\" selected>Auto</option></select>"
        "<tr><td>Only Here:<td><input name=\"104\" value=\"x\">"
        "</table></div>";
    const std::string adapterPage =
        "<body><div class=\"tab-page\" id=\"Ext 1\"><table>"
        "<tr><td>Only There:<td><input name=\"9\" value=\"y\">"
        "<tr><td>Proxy:<td><input name=\"8\" value=\"old\">"
        "<tr><td>Mode:<td><select name=\"7\"><option value=\"m\" selected>Manual</option></select>"
        "<tr><td>Line Enable:<td><select name=\"6\"><option value=\"on\">YES</option>"
        "<option value=\"off\" selected>NO</option></select>"
        "<tr><td>Password:<td><input name=\"5\" value=\"\">"
        "</table></div>";
    TSipura entry, adapter;
    const auto entryDetails = DetailsOf(entryPage, entry);
    const auto adapterDetails = DetailsOf(adapterPage, adapter);
    const auto match = MatchByName(entry.Values, entryDetails, adapter.Values, adapterDetails);
    // Matched follows the entry's order. Password and Mode occur on both sides but land in LeftOut
    // instead, listed in entry order.
    ASSERT_EQ(match.Matched.size(), 2u);
    EXPECT_EQ(match.Matched[0].Name, "Line_Enable_1_");
    EXPECT_EQ(adapter.Values[match.Matched[0].Adapter].Name, "6");
    // The entry's "yes" is matched against the adapter's option labels, and the result carries the
    // adapter's own spelling "YES".
    EXPECT_EQ(match.Matched[0].Value, "YES");
    EXPECT_EQ(match.Matched[1].Name, "Proxy_1_");
    EXPECT_EQ(match.Matched[1].Value, "sip.example");
    EXPECT_EQ(match.OnlyEntry, std::vector<std::string>{"Only_Here_1_"});
    EXPECT_EQ(match.OnlyAdapter, std::vector<std::string>{"Only_There_1_"});
    EXPECT_EQ(match.LeftOut, (std::vector<std::string>{"Password_1_", "Mode_1_"}));

    TSipura written;
    written.Values = WriteByName(match, adapter.Values);
    // The body follows the adapter's order and field numbers. Matched fields take the entry's
    // setting ("6=on" is the option value behind "YES"). The left-out and adapter-only fields keep
    // the adapter's own values, including the empty Password.
    EXPECT_EQ(written.BuildPostData(), "9=y&8=sip.example&7=m&6=on&5=");

    // The rows a view shows: each matched setting with the adapter's value
    // and the entry's, on both sides.
    const TFieldComparison shown = ByNameComparison(match, adapter.Values);
    ASSERT_GE(shown.Rows.size(), 2u);
    // Rows[1] is Proxy. Left holds the adapter's current value and Right holds the entry's, and
    // both indexes point at real fields.
    EXPECT_EQ(shown.Rows[1].Name, "Proxy_1_");
    EXPECT_EQ(shown.Rows[1].Left, "old");
    EXPECT_EQ(shown.Rows[1].Right, "sip.example");
    EXPECT_NE(shown.Rows[1].LeftIndex, TCompareRow::NoIndex);
    EXPECT_NE(shown.Rows[1].RightIndex, TCompareRow::NoIndex);
}

} // namespace
