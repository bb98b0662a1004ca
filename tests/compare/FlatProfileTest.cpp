// Provisioning profiles written from an entry and its page, and read back
// into a copy of the entry.
#include "compare/FlatProfile.h"

#include "AdapterPage.h"
#include "files/FileReplace.h"
#include "ParsedPage.h"
#include "RealPage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The fields lie on tab "Ext 1", which gives a "_1_" suffix to each setting name. The password
// shows asterisks, and the Accent value holds bytes above 0x7F.
const char* const SmallPage =
    "<body><div class=\"tab-page\" id=\"Ext 1\"><table>"
    "<tr><td>Line Enable:<td><select name=\"11\"><option value=\"1\" selected>yes</option>"
    "<option value=\"0\">no</option></select>"
    "<tr><td>Display Name:<td><input name=\"12\" value=\"A <b> & c\">"
    "<tr><td>Password:<td><input name=\"13\" value=\"******\">"
    "<tr><td>Empty:<td><input name=\"14\" value=\"\">"
    "<tr><td>Caf\xe9:<td><input name=\"15\" value=\"x\">"
    "<tr><td>Accent:<td><input name=\"16\" value=\"\xe9t\xe9\">"
    "</table></div>";

TEST(FlatProfile, WritesEachSettingByNameInPageOrder)
{
    // The page is parsed into its fields (Config) and their captions and tabs (Details).
    TParsedPage small(SmallPage);
    const auto profile = WriteProfile(small.Config.Values, small.Details);
    // A choice is written by its selected label, not its option value, and "<", ">" and "&" are
    // escaped. The byte above 0x7F in a caption becomes "_". The masked password is left out of
    // the text.
    EXPECT_EQ(profile.Xml, "<flat-profile>\n"
                           "  <Line_Enable_1_>yes</Line_Enable_1_>\n"
                           "  <Display_Name_1_>A &lt;b&gt; &amp; c</Display_Name_1_>\n"
                           "  <Empty_1_></Empty_1_>\n"
                           "  <Caf__1_>x</Caf__1_>\n"
                           "</flat-profile>\n");
    // Only the Accent field is reported; the masked password is dropped without a report.
    ASSERT_EQ(profile.LeftOut.size(), 1u);
    // rfind at position 0 returning 0 checks that the report starts with the setting name.
    EXPECT_EQ(profile.LeftOut[0].rfind("Accent_1_: ", 0), 0u) << profile.LeftOut[0];
}

// A setting name that can't be an XML element name, or that another field
// of the page has, is left out and reported; what is written reads back.
TEST(FlatProfile, NamesThatCantBeElementsOrAreRepeatedAreLeftOut)
{
    // With no tab the names carry no suffix. "3 Way Call" and "-Tone" give names that start with a
    // digit or a hyphen. The two "Ring" captions give one name for two fields.
    TParsedPage page("<body><table>"
                       "<tr><td>3 Way Call:<td><input name=\"21\" value=\"yes\">"
                       "<tr><td>-Tone:<td><input name=\"22\" value=\"1\">"
                       "<tr><td>Ring:<td><input name=\"23\" value=\"2\">"
                       "<tr><td>Ring:<td><input name=\"24\" value=\"3\">"
                       "<tr><td>Volume:<td><input name=\"25\" value=\"4\">"
                       "</table>");
    const auto profile = WriteProfile(page.Config.Values, page.Details);
    EXPECT_EQ(profile.Xml, "<flat-profile>\n  <Volume>4</Volume>\n</flat-profile>\n");
    // The repeated name is reported once, ahead of the names that can't be elements.
    EXPECT_EQ(profile.LeftOut,
              (std::vector<std::string>{"Ring: another setting of the page has this name",
                                        "3_Way_Call: the setting name of field 21 (\"3 Way Call\") can't be an XML element name",
                                        "-Tone: the setting name of field 22 (\"-Tone\") can't be an XML element name"}));
    // Only Volume is written, and it reads back as one setting.
    EXPECT_EQ(ReadProfile(profile.Xml).size(), 1u);

    // A profile from elsewhere that names the repeated setting sets neither.
    const std::string before = page.Config.SaveToText();
    // A name that stands for two fields is refused rather than set on either, so the saved text
    // stays as it was.
    const auto applied = ApplyProfile(page.Config.Values, page.Details,
                                      ReadProfile("<flat-profile><Ring>9</Ring></flat-profile>"));
    EXPECT_EQ(applied.Refused, std::vector<std::string>{"Ring: more than one setting of the page has this name"});
    EXPECT_EQ(page.Config.SaveToText(), before);
}

TEST(FlatProfile, ExportedProfileImportsBackUnchanged)
{
    // Writing a profile and applying it back to the same entry must change nothing, on the
    // generated page and on the small one.
    for (const std::string& page : {MakeAdapterPage(), std::string(SmallPage)}) {
        TParsedPage source(page);
        const std::string before = source.Config.SaveToText();
        const auto settings = ReadProfile(WriteProfile(source.Config.Values, source.Details).Xml);
        const auto applied = ApplyProfile(source.Config.Values, source.Details, settings);
        EXPECT_EQ(applied.Changed, 0u);
        EXPECT_TRUE(applied.Unmatched.empty());
        EXPECT_TRUE(applied.Refused.empty());
        EXPECT_EQ(source.Config.SaveToText(), before);
    }
    // The real page is optional; the checks above have already run when the skip is taken.
    if (!std::filesystem::exists(RealPagePath()))
        GTEST_SKIP() << "no real adapter page at " << RealPagePath();
    TParsedPage real(ReadWholeFile(RealPagePath()));
    const std::string before = real.Config.SaveToText();
    // On the real page only the saved text is compared, not the counts of the apply.
    ApplyProfile(real.Config.Values, real.Details, ReadProfile(WriteProfile(real.Config.Values, real.Details).Xml));
    EXPECT_EQ(real.Config.SaveToText(), before);
}

TEST(FlatProfile, ImportSetsWhatTheProfileNamesAlone)
{
    TParsedPage small(SmallPage);
    // The prolog, the comment, the enclosing config element and the group attributes are all
    // passed over.
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<!-- an adapter's own dump -->\n<config><flat-profile>\n"
        "  <Line_Enable_1_ group=\"Ext_1/General\">NO</Line_Enable_1_>\n"
        "  <Display_Name_1_ group=\"Ext_1/General\"/>\n"
        "  <Caf__1_></Caf__1_>\n"
        "  <Empty_1_>a &amp; &#x62;</Empty_1_>\n"
        "  <Unknown_Setting>1</Unknown_Setting>\n"
        "  <Accent_1_>\xc3\xa9</Accent_1_>\n"
        "</flat-profile></config>\n";
    const auto settings = ReadProfile(xml);
    // All six elements are read, the unknown one included. A self-closing element has no value; an
    // empty pair has an empty one.
    ASSERT_EQ(settings.size(), 6u);
    EXPECT_EQ(settings[1].Value, std::nullopt);
    EXPECT_EQ(settings[2].Value, "");
    const auto applied = ApplyProfile(small.Config.Values, small.Details, settings);
    // Four fields change: Line Enable, Empty, Caf and Accent. Display Name keeps its value because
    // the profile gives none, and the password isn't named.
    EXPECT_EQ(applied.Changed, 4u);
    EXPECT_EQ(applied.Unmatched, std::vector<std::string>{"Unknown_Setting"});
    TSipura expected;
    expected.Data = SmallPage;
    expected.ParsePage();
    expected.Values[0].Value = "no";  // the choice's own label
    // Entity and character references are decoded before the value is set.
    expected.Values[3].Value = "a & b";
    expected.Values[4].Value = "";
    // The profile's bytes are stored as they stand.
    expected.Values[5].Value = "\xc3\xa9";
    // The whole saved text must match a freshly parsed page carrying just these four edits.
    EXPECT_EQ(small.Config.SaveToText(), expected.SaveToText());

    // A label the choice doesn't offer changes nothing and is reported.
    const auto refused = ApplyProfile(small.Config.Values, small.Details,
                                      ReadProfile("<flat-profile><Line_Enable_1_>maybe</Line_Enable_1_></flat-profile>"));
    EXPECT_EQ(refused.Changed, 0u);
    // The refusal leaves the field and the change count untouched.
    ASSERT_EQ(refused.Refused.size(), 1u);
}

// The check after a resync: what the adapter holds against what the
// profile sets.
TEST(FlatProfile, CheckNamesEverySettingThatDidNotTake)
{
    TParsedPage small(SmallPage);
    const auto check = CheckProfile(small.Config.Values, small.Details,
                                    ReadProfile("<flat-profile>"
                                                "<Line_Enable_1_>YES</Line_Enable_1_>"  // a choice's label, any case
                                                "<Display_Name_1_>A &lt;b&gt; &amp; c</Display_Name_1_>"
                                                "<Password_1_>secret</Password_1_>"     // shown as asterisks
                                                "<Empty_1_>set</Empty_1_>"
                                                "<Caf__1_/>"                            // asks for nothing
                                                "<Gone>1</Gone>"
                                                "<Line_Enable_1_>maybe</Line_Enable_1_>"
                                                "</flat-profile>"));
    // Checked counts the four elements compared with a readable field: both Line_Enable_1_
    // elements, Display_Name_1_ and Empty_1_. Gone is reported without being counted, and the
    // self-closing Caf__1_ isn't checked.
    EXPECT_EQ(check.Checked, 4u);
    // The password shows only asterisks, so it can't be compared and is listed apart.
    EXPECT_EQ(check.Unreadable, std::vector<std::string>{"Password_1_"});
    EXPECT_EQ(check.DidNotTake, (std::vector<std::string>{"Empty_1_: the adapter has \"\", the profile \"set\"",
                                                          "Gone: the adapter has no such setting",
                                                          "Line_Enable_1_: the adapter has \"yes\", the profile \"maybe\""}));
}

TEST(FlatProfile, MalformedProfilesAreRefused)
{
    // A mismatched closing tag, a root without a flat-profile element and an empty text are each
    // refused.
    EXPECT_THROW(ReadProfile("<flat-profile><A>1</B></flat-profile>"), std::runtime_error);
    EXPECT_THROW(ReadProfile("<config><A>1</A></config>"), std::runtime_error);
    EXPECT_THROW(ReadProfile(""), std::runtime_error);
    try {
        ReadProfile("<flat-profile>\n<A>1</B></flat-profile>");
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read the profile: mismatched tag at line 2");
    }
}

} // namespace
