// A few named settings written to an adapter's own fields, and the check of
// the page read back.
#include "compare/NamedWrite.h"
#include "ParsedPage.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Field numbers that name nothing: the settings are found by caption and
// tab alone.
const char* const Page =
    "<body><div class=\"tab-page\" id=\"SIP\"><table>"
    "<tr><td>SIP T1:<td><input name=\"40\" value=\".5\">"
    "</table></div><div class=\"tab-page\" id=\"Ext 1\"><table>"
    "<tr><td>Line Enable:<td><select name=\"41\"><option value=\"1\" selected>yes</option>"
    "<option value=\"0\">no</option></select>"
    "<tr><td>Proxy:<td><input name=\"42\" value=\"sip.old.example\">"
    "<tr><td>Password:<td><input name=\"43\" value=\"******\">"
    "</table></div>";

TEST(NamedWrite, SetsTheNamedSettingsInTheAdaptersOwnFields)
{
    const TParsedPage adapter(Page);
    // Each request is looked up by setting name. Proxy changes, and "NO" matches the label "no".
    // SIP_T1 and the asterisks already equal what the page shows, and Nowhere has no field. The
    // request without a value asks for nothing and is listed nowhere.
    const auto plan = PlanNamedWrite(adapter.Config.Values, adapter.Details,
                                     {{"Proxy_1_", "sip.new.example"},
                                      {"Line_Enable_1_", "NO"},
                                      {"SIP_T1", ".5"},
                                      {"Nowhere", "1"},
                                      {"Password_1_", "******"},
                                      {"SIP_T1", std::nullopt}});
    // Changes keep the order of the requests.
    ASSERT_EQ(plan.Changes.size(), 2u);
    EXPECT_EQ(plan.Changes[0].Name, "Proxy_1_");
    EXPECT_EQ(plan.Changes[0].Before, "sip.old.example");
    EXPECT_EQ(plan.Changes[0].After, "sip.new.example");
    EXPECT_EQ(plan.Changes[1].Name, "Line_Enable_1_");
    EXPECT_EQ(plan.Changes[1].After, "no");  // the adapter's own label
    EXPECT_EQ(plan.AlreadySet, (std::vector<std::string>{"SIP_T1", "Password_1_"}));
    EXPECT_EQ(plan.Lacking, std::vector<std::string>{"Nowhere"});

    TSipura posted;
    // Fields is the adapter's whole field list with the changes applied.
    posted.Values = plan.Fields;
    // Every field is posted in page order, untouched ones included, and the choice goes by its
    // option value "0".
    EXPECT_EQ(posted.BuildPostData(), "40=.5&41=0&42=sip.new.example&43=******");
}

TEST(NamedWrite, AMaskedSettingIsWrittenButNotShown)
{
    const TParsedPage adapter(Page);
    const auto plan = PlanNamedWrite(adapter.Config.Values, adapter.Details, {{"Password_1_", "new secret"}});
    ASSERT_EQ(plan.Changes.size(), 1u);
    // Before stays blank for a masked setting so the old asterisks aren't shown as its value,
    // while the new value still goes into field 43.
    EXPECT_TRUE(plan.Changes[0].Masked);
    EXPECT_EQ(plan.Changes[0].Before, "");
    EXPECT_EQ(plan.Fields[3].Value, "new secret");
}

TEST(NamedWrite, ALabelTheChoiceDoesNotOfferRefusesTheWholeWrite)
{
    const TParsedPage adapter(Page);
    try {
        // One label the choice lacks throws for the whole request, so the valid Proxy change isn't
        // planned either; the message names the labels offered.
        PlanNamedWrite(adapter.Config.Values, adapter.Details,
                       {{"Proxy_1_", "sip.new.example"}, {"Line_Enable_1_", "maybe"}});
        FAIL() << "a label the adapter lacks was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Line_Enable_1_: \"maybe\" is not one of its choices (\"yes\", \"no\")");
    }
}

TEST(NamedWrite, TheCheckListsChangesThePageReadBackLacks)
{
    const TParsedPage adapter(Page);
    const auto plan = PlanNamedWrite(adapter.Config.Values, adapter.Details,
                                     {{"Proxy_1_", "sip.new.example"}, {"Line_Enable_1_", "no"},
                                      {"SIP_T1", "1"}, {"Password_1_", "x"}});
    TSipuraValues readBack = plan.Fields;
    readBack[3].Value = "******";  // masked again, as every read shows it
    const TNameSet masked{"43"};
    // Only field 43 is masked, so the password change can't be checked and Checked is 3.
    auto check = CheckNamedWrite(plan, readBack, masked);
    EXPECT_EQ(check.Checked, 3u);  // the password can't be seen
    EXPECT_TRUE(check.DidNotTake.empty());

    // The proxy ignored, the line's choice gone from the page.
    readBack[2].Value = "sip.old.example";
    TSipuraValues without;
    // Copies every field but 41, options included, so the choice is missing from the page read
    // back.
    for (const auto& field : readBack)
        if (field.Name != "41")
            without.Add(field.Name) = field;
    check = CheckNamedWrite(plan, without, masked);
    ASSERT_EQ(check.DidNotTake.size(), 2u);
    EXPECT_EQ(check.DidNotTake[0].Name, "Proxy_1_");
    // Before holds what the page read back shows for each change that did not take, and is empty
    // where the field is missing.
    EXPECT_EQ(check.DidNotTake[0].Before, "sip.old.example");
    EXPECT_EQ(check.DidNotTake[1].Name, "Line_Enable_1_");
    EXPECT_EQ(check.DidNotTake[1].Before, "");
}

} // namespace
