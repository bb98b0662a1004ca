/*
 * Checks that BuildPostData joins the fields in list order as escaped "name=value" pairs separated
 * by "&". For a choice, it sends the value of the option whose label matches the field's current
 * value.
 */
#include "config/Sipura.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildPostData, JoinsEscapedPairsInOrder)
{
    TSipura sipura;
    // An empty list gives an empty body, with no stray "&".
    EXPECT_EQ(sipura.BuildPostData(), "");

    sipura.Values.Add("46").Value = "hello world";
    auto& choice = sipura.Values.Add("12");
    choice.Value = "Yes";
    choice.Options.emplace();
    choice.Options->Add("Yes", "1");
    choice.Options->Add("No", "0");
    EXPECT_EQ(sipura.BuildPostData(), "46=hello+world&12=1");

    // A choice whose value matches no label sends an empty value ("13=").
    auto& unselected = sipura.Values.Add("13");
    unselected.Options.emplace();
    unselected.Options->Add("A", "a");
    // "yes" equals neither label exactly, so the first label that matches ignoring case wins and
    // "up" is sent. In field 15, the exact match "Yes" wins over the earlier "YES".
    auto& folded = sipura.Values.Add("14");
    folded.Value = "yes";
    folded.Options.emplace();
    folded.Options->Add("YES", "up");
    folded.Options->Add("Yes", "mixed");
    auto& exact = sipura.Values.Add("15");
    exact.Value = "Yes";
    exact.Options.emplace();
    exact.Options->Add("YES", "up");
    exact.Options->Add("Yes", "mixed");
    // An empty name, an escaped name and a repeated name "46" are all sent as they are, in list
    // order.
    sipura.Values.Add("").Value = "";
    sipura.Values.Add("a&b=c").Value = "1/2";
    sipura.Values.Add("46").Value = "dup";
    EXPECT_EQ(sipura.BuildPostData(),
              "46=hello+world&12=1&13=&14=up&15=mixed&=&a%26b%3Dc=1%2F2&46=dup");
}

} // namespace
