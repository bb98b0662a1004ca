// Captions, masked passwords and the Info values of a page, on a small page
// that shows the rules, the generated page and the real page where it is at
// hand; the details always line up with the fields ParsePage records.
#include "AdapterPage.h"
#include "files/FileReplace.h"
#include "compare/PageDetails.h"
#include "compare/SettingNames.h"
#include "RealPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// Reads fields and details of `page`, checks that both name the same
// fields in the same order and returns the details.
TPageDetails Details(const std::string& page)
{
    // Parses with ParsePage, then reads the details twice, from the parsed object and from the
    // bare text. The field counts must agree and the names must line up by index.
    TSipura sipura;
    sipura.Data = page;
    sipura.ParsePage();
    TPageDetails details = ReadPageDetails(sipura);
    EXPECT_EQ(details.Fields.size(), sipura.Values.Count());
    // The bound is the shorter list, so a count mismatch already reported above can't index past
    // either list.
    for (std::size_t i = 0; i < std::min(details.Fields.size(), sipura.Values.Count()); ++i)
        EXPECT_EQ(details.Fields[i].Name, sipura.Values[i].Name) << i;
    EXPECT_EQ(sipura.Values.Count(), ReadPageDetails(page).Fields.size());  // the same from the text alone
    return details;
}

std::map<std::string, std::string> Captions(const TPageDetails& details)
{
    std::map<std::string, std::string> captions;
    // emplace keeps the first caption if a name appears twice.
    for (const auto& field : details.Fields)
        captions.emplace(field.Name, field.Caption);
    return captions;
}

TEST(PageDetails, CaptionsMaskedAndInfoOnASmallPage)
{
    // Everything before the body tag is ignored, including field "before" and the first Info div.
    // In the Info tab each label cell ending in ":" pairs with the next cell: whitespace runs
    // collapse to one space, entities decode, tags inside the value are dropped and an empty cell
    // gives "". A field's caption is the last label cell before it, in its row or after an earlier
    // field. With no label, as for P3, 4, 7 and 8, the caption is the field's name.
    const std::string page =
        "<input name=\"before\"><td>Ignored:<div id=\"Info\"><td>Product Name:<td>Wrong</div><body>\n"
        "<div class=\"tab-page\" id=\"Info\"><table>"
        "<tr><td colspan=\"4\"><font>Product Information</font>"
        "<tr><td>Product  Name:<td><font color=\"darkblue\">SPA-3000</font><td>Empty:<td><td><td>"
        "<tr><td>Software\r\nVersion:<td><div><b>3.1.7</b></div><td>Serial &amp; Number:<td>12&nbsp;34"
        "</table></div>\n"
        "<form><table>"
        "<tr><td> Line&nbsp;1 &lt;Enable&gt;: <td><select name=\"1\"><option value=\"1\">yes</option>"
        "<td>not a cell</td></select><td>After a field:<td><input name=\"2\" value=\"x\">"
        "<tr><td><input type=\"Password\" name=\"P3\" value=\"abc\"><td><input name=\"4\">"
        "<tr><td>Two in one:<td><input name=\"5\" value=\"**\"><input name=\"6\" value=\"*1\">"
        "<tr><td>  <td><input name=\"7\"><input type=\"SUBMIT\" name=\"go\">"
        "</table><input name=\"8\"><td>Dangling:<td><input name=\"9\">";
    const auto details = Details(page);
    // The submit input isn't counted as a field, so nine remain.
    ASSERT_EQ(details.Fields.size(), 9u);
    EXPECT_EQ(Captions(details), (std::map<std::string, std::string>{
        {"1", "Line 1 <Enable>"}, {"2", "After a field"}, {"P3", "P3"}, {"4", "4"},
        {"5", "Two in one"}, {"6", "Two in one"}, {"7", "7"}, {"8", "8"}, {"9", "Dangling"}}));
    // P3 is masked by its password type and 5 because its value is all asterisks; 6 holds a digit
    // and is not masked.
    EXPECT_EQ(details.MaskedNames(), (TNameSet{"P3", "5"}));
    EXPECT_EQ(details.Info, (std::vector<std::pair<std::string, std::string>>{
        {"Product Name", "SPA-3000"}, {"Empty", ""}, {"Software Version", "3.1.7"}, {"Serial & Number", "12 34"}}));
    EXPECT_EQ(details.ProductName, "SPA-3000");
    EXPECT_EQ(details.SoftwareVersion, "3.1.7");
    // The lookup ignores case.
    EXPECT_EQ(details.InfoValue("serial & number"), "12 34");

    // Without a body tag ParsePage finds nothing, and neither does this.
    const auto none = ReadPageDetails("<bodyx class=\"x\"><div id=\"Info\"><td>Product Name:<td>A</div><td>B:<td><input name=\"1\">");
    EXPECT_TRUE(none.Fields.empty());
    EXPECT_TRUE(none.Info.empty());
    EXPECT_EQ(none.ProductName, "");
}

// One page layout with the product and software it must yield; empty strings where none may be
// found.
struct TLayout {
    const char* Name;
    std::string Page;
    std::string Product, Software;
};

// Product and software stand in label cells anywhere on the page, in any
// column layout, or only in a banner's "Firmware Version:".
TEST(PageDetails, ProductAndSoftwareOnEveryLayout)
{
    // A label cell need not end in ":", as "Software Version" shows in the seven-column case. A
    // value cell that holds a field, or is empty, yields nothing. A banner "Firmware Version:"
    // gives the software alone, matched in any case and trimmed, whether the version sits in the
    // next text or the same one. Labels before the body count for nothing.
    const TLayout layouts[] = {
        {"four-column Info", "<body><div id=\"Info\"><table><tr><td>Product Name:<td><font>SPA-3000</font>"
                             "<td>Serial Number:<td>1<tr><td>Software Version:<td>3.1.20(GW)</table></div>",
         "SPA-3000", "3.1.20(GW)"},
        {"router Status tab", "<body bgcolor=#fff><div class=\"tab-page\" id=\"Status\"><table>"
                              "<tr><td colspan=4>Product Information<tr><td>Product Name:<td><font "
                              "color=\"darkblue\">SPA-2102</font><td>Serial Number:<td><font>FM5</font>"
                              "<tr><td>Software Version:<td><font color=\"darkblue\">3.3.6</font><td>Hardware "
                              "Version:<td>1.0</table></div>",
         "SPA-2102", "3.3.6"},
        {"gateway Status tab", "<BODY><div id=Status><table><tr><td>Serial Number:</td><td>X</td></tr><tr><td>"
                               "Software Version:</td><td>6.1.10(001)</td><td>Product Name:</td><td>SPA8000</td>"
                               "</tr></table></div>",
         "SPA8000", "6.1.10(001)"},
        {"two-port seven columns",
         "<BODY vLink=#ffffff aLink=#ffffff link=#ffffff><table><tr><td>Firmware Version: </td><td>"
         "5.1.5(LS)&nbsp;&nbsp;</td></tr></table><div id=\"Info\"><table><tr><td>&nbsp;<td>&nbsp;<td>Product "
         "Name:<td>PAP2T<td>Serial Number:<td>FL6<td><tr><td><td><td>Software Version<td>5.1.5(LS)<td>Hardware "
         "Version:<td>2.0<td></table></div>",
         "PAP2T", "5.1.5(LS)"},
        {"banner only", "<BODY vLink=#ffffff><font>Firmware Version: </font><font>5.1.5(LS)&nbsp;&nbsp;</font>"
                        "<form><input name=1></form>",
         "", "5.1.5(LS)"},
        {"banner in one text", "<body><b>firmware version:5.1.8 </b>", "", "5.1.8"},
        {"label cell beside a field", "<body><table><tr><td>Product Name:<td><input name=1 value=x>"
                                      "<tr><td>Software Version:<td></table>",
         "", ""},
        {"before the body", "<td>Product Name:<td>A<td>Firmware Version: 1<body><input name=1>", "", ""},
    };
    for (const auto& layout : layouts) {
        const auto details = ReadPageDetails(layout.Page);
        EXPECT_EQ(details.ProductName, layout.Product) << layout.Name;
        EXPECT_EQ(details.SoftwareVersion, layout.Software) << layout.Name;
    }
}

TEST(PageDetails, GeneratedPage)
{
    const auto fields = MakeAdapterFields();
    const auto details = Details(RenderAdapterPage(fields));
    ASSERT_EQ(details.Fields.size(), fields.Count());
    for (std::size_t i = 0; i < fields.Count(); ++i) {
        EXPECT_NE(details.Fields[i].Caption, fields[i].Name) << i;  // each in a row of its caption
        // Exactly the fields whose names start with "P" are masked on this page.
        EXPECT_EQ(details.Fields[i].Masked, fields[i].Name[0] == 'P') << fields[i].Name;
    }
    EXPECT_EQ(details.ProductName, "SPA-3000");
    EXPECT_EQ(details.SoftwareVersion, "3.1.20(GW)");
    // The MAC address is read as the page writes it; a MAC given to the renderer keeps its lower
    // case.
    EXPECT_EQ(details.MacAddress, "000E08123456");
    EXPECT_EQ(Details(RenderAdapterPage(fields, TAdapterModel::Phone, "000e08df60ae")).MacAddress, "000e08df60ae");

    // Each layout the simulator shows names its product and software, with
    // the same fields.
    const std::tuple<TAdapterModel, std::string, std::string> models[] = {
        {TAdapterModel::TwoPort, "PAP2T", "5.1.5(LS)"}, {TAdapterModel::Router, "SPA-2102", "3.3.6"}};
    for (const auto& [model, product, software] : models) {
        const auto shown = Details(RenderAdapterPage(fields, model));
        EXPECT_EQ(shown.Fields.size(), fields.Count());
        EXPECT_EQ(shown.ProductName, product);
        EXPECT_EQ(shown.SoftwareVersion, software);
    }
    // The router page, rendered without the adapter fields, still names its product.
    EXPECT_EQ(Details(RenderRouterPage()).ProductName, "SPA-2102");
}

// The benchmarks' pages of several copies of the fields: each model lays the
// later copies out on further line tabs, every setting name still its own.
TEST(PageDetails, GeneratedPagesOfSeveralCopiesNameEachSettingOnce)
{
    // Three copies of the fields, so each field name appears three times across the page.
    const auto fields = MakeAdapterFields(3);
    for (const auto model : {TAdapterModel::Phone, TAdapterModel::TwoPort, TAdapterModel::Router}) {
        const auto details = Details(RenderAdapterPage(fields, model));
        ASSERT_EQ(details.Fields.size(), fields.Count());
        const auto names = NameSettings(details);
        // The streamed message runs only when the check fails, so front() is called only on a
        // non-empty list.
        EXPECT_TRUE(names.Repeated.empty()) << names.Repeated.front().Name;
        // rfind at 0 returning 0 means the last field's tab name starts with "Line ".
        EXPECT_EQ(details.Fields.back().Tab.rfind("Line ", 0), 0u) << details.Fields.back().Tab;
    }
}

TEST(PageDetails, RealPage)
{
    if (!std::filesystem::exists(RealPagePath()))
        GTEST_SKIP() << "no real adapter page at " << RealPagePath();
    const auto details = Details(ReadWholeFile(RealPagePath()));
    // The field count and the captions below hold for this one page file; the test is skipped
    // where the file is absent.
    ASSERT_EQ(details.Fields.size(), 627u);
    const auto captions = Captions(details);
    const std::map<std::string, std::string> known = {
        {"30639", "Restricted Access Domains"}, {"30959", "Enable Web Server"}, {"31087", "Web Server Port"},
        {"P30831", "Admin Passwd"}, {"29807", "DHCP"}, {"30127", "DNS Server Order"},
        {"P5039", "Password"}, {"43119", "Ringer Volume"}, {"20718", "Lcd Contrast"},
    };
    for (const auto& [name, caption] : known)
        EXPECT_EQ(captions.at(name), caption) << name;
    std::size_t withoutCaption = 0;
    // Each bool adds 0 or 1, counting the fields whose caption fell back to their name.
    for (const auto& field : details.Fields)
        withoutCaption += field.Caption == field.Name;
    EXPECT_EQ(withoutCaption, 0u);
    // Its passwords are plain inputs; the set ones show as asterisks.
    EXPECT_EQ(details.MaskedNames(), (TNameSet{"P1135", "P5039"}));
    EXPECT_EQ(details.ProductName, "SPA-941");
    EXPECT_EQ(details.SoftwareVersion, "5.1.8");
    EXPECT_EQ(details.InfoValue("Hardware Version"), "1.0.0(169c)");
    EXPECT_EQ(details.InfoValue("Primary DNS"), "192.168.0.10");
}

TEST(PageDetails, CaptionsOfComparedRows)
{
    const auto fields = MakeAdapterFields();
    const auto details = ReadPageDetails(RenderAdapterPage(fields));
    TSipuraValues entry;
    // The entry has fields[2] changed, fields[0] the same, and a second fields[0] and "elsewhere"
    // on the left only.
    entry.Add(fields[2].Name).Value = "changed";
    entry.Add(fields[0].Name).Value = fields[0].Value;
    entry.Add(fields[0].Name);  // a second copy the page lacks
    entry.Add("elsewhere");
    // The page's masked names are passed so password rows are not compared by value.
    auto comparison = CompareFields(entry, fields, details.MaskedNames());
    AddCaptions(comparison, details);
    // Every page field gets a row, two of them matched, plus the two left-only rows.
    ASSERT_EQ(comparison.Rows.size(), fields.Count() + 2);
    EXPECT_EQ(comparison.Rows[0].Caption, "Enable Web Server");
    EXPECT_EQ(comparison.Rows[1].Caption, "Restricted Access Domains");
    // Left-only rows get no caption, even where the name is on the page, as with the second
    // fields[0] copy.
    EXPECT_EQ(comparison.Rows[2].Caption, "");
    EXPECT_EQ(comparison.Rows[3].Caption, "");
    EXPECT_EQ(comparison.Rows[4].Caption, "Admin Passwd");  // the first field only the page has
    // Only the fields[2] value differs; the first fields[0] carries the page's own value.
    EXPECT_EQ(comparison.Changed, 1u);
    EXPECT_EQ(comparison.OnlyLeft, 2u);
}

} // namespace
