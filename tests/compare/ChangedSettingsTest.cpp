// Counting changed settings on the text of two entry files gives what the
// setting by setting comparison of the two field lists gives, on the cases
// where text and values part: escapes, duplicate names, choice fields.
#include "AdapterPage.h"
#include "compare/ChangedSettings.h"
#include "compare/FieldComparison.h"
#include "config/Sipura.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the comparison of the two files read as field lists counts.
std::size_t FullCount(const std::string& left, const std::string& right)
{
    // Both texts go through the loader, so a text it refuses throws here, before anything is
    // compared.
    TSipura a, b;
    a.LoadFromText(left);
    b.LoadFromText(right);
    const TFieldComparison comparison = CompareFields(a.Values, b.Values);
    // Same rows add nothing, while each changed pair and each field on one side only adds one;
    // "46=1, 7=x" against "7=x, 8=y" gives 0 + 1 + 1 = 2.
    return comparison.Changed + comparison.OnlyLeft + comparison.OnlyRight;
}

// Each case must give its count three ways: from the parsed field lists, from the texts left
// against right, and from the texts swapped. So the text count may not depend on which side is
// which.
TEST(ChangedSettings, AgreesWithTheFieldComparison)
{
    const struct {
        const char* What;
        std::string Left, Right;
        // In the expected counts, escapes are decoded before comparing. So "%2f" and "%2F" agree,
        // "+" and "%20" both mean a space, and "%2B" is a literal plus that differs from "+".
        // Duplicates pair first with first, so "a=1, a=2" against "a=2, a=1" gives 2.
        std::size_t Count;
    } cases[] = {
        {"same", "46=hello+world\r\n12=Yes|Yes=1|No=0\r\n", "46=hello+world\r\n12=Yes|Yes=1|No=0\r\n", 0},
        {"one value", "46=hello\r\n7=x\r\n", "46=world\r\n7=x\r\n", 1},
        {"only on one side, either side", "46=1\r\n7=x\r\n", "7=x\r\n8=y\r\n", 2},
        {"order does not count", "a=1\r\nb=2\r\n", "b=2\r\na=1\r\n", 0},
        {"empty against fields", "", "a=1\r\nb=\r\n", 2},
        {"choice: options differ, label the same", "12=Yes|Yes=1|No=0\r\n", "12=Yes|Yes=2\r\n", 0},
        {"choice: label differs", "12=Yes|Yes=1|No=0\r\n", "12=No|Yes=1|No=0\r\n", 1},
        {"choice against plain field of the same value", "12=Yes|Yes=1\r\n", "12=Yes\r\n", 0},
        {"duplicates matched in order", "a=1\r\na=2\r\n", "a=2\r\na=1\r\n", 2},
        {"a duplicate only on one side", "a=1\r\na=2\r\n", "a=1\r\n", 1},
        {"duplicates apart", "a=1\r\nb=2\r\na=3\r\n", "a=1\r\na=3\r\nb=2\r\n", 0},
        {"more of a name on one side", "a=1\r\nb=2\r\n", "a=1\r\na=1\r\nb=2\r\na=1\r\n", 2},
        {"names byte for byte", "A=1\r\n", "a=1\r\n", 2},
        {"escape case", "a=x%2fy\r\n", "a=x%2Fy\r\n", 0},
        {"space two ways", "a=a+b\r\n", "a=a%20b\r\n", 0},
        {"escaped plain byte", "a=%41\r\n", "a=A\r\n", 0},
        {"escaped other byte", "a=%42\r\n", "a=A\r\n", 1},
        {"plus against escaped plus", "a=%2B\r\n", "a=+\r\n", 1},
        {"names decoded; a name cut at its \"=\"", "a+b=1\r\nc%3Dd=2\r\n", "a%20b=1\r\nc=d=2\r\n", 2},
        {"line ends", "a=1\nb=2\rc=3", "a=1\r\nb=2\r\nc=3\r\n", 0},
        {"bytes above 0x7F", "a=caf\xE9\r\n\xE9=1\r\n", "a=caf\xE9\r\n\xE9=2\r\n", 1},
        {"value with = and |", "a=1|x=2=3\r\n", "a=1|x=2\r\n", 0},
    };
    for (const auto& c : cases) {
        // Names the case in every failure message the checks below report.
        SCOPED_TRACE(c.What);
        EXPECT_EQ(FullCount(c.Left, c.Right), c.Count);
        EXPECT_EQ(CountChangedSettings(c.Left, c.Right), c.Count);
        EXPECT_EQ(CountChangedSettings(c.Right, c.Left), c.Count);
    }
}

TEST(ChangedSettings, OneEntryAgainstManyOfTheAdapterShape)
{
    TSipura entry;
    entry.Values = MakeAdapterFields(1);
    const std::string text = entry.SaveToText();
    // The left text is read once, at construction; each Count call reads only the text it is
    // given.
    const TChangedSettings changes(text);
    EXPECT_EQ(changes.Count(text), 0u);

    TSipura other = entry;
    std::size_t changed = 0;
    // Every 37th field gets a suffix holding "&", spaces and "%", which the saved text has to
    // escape; changed counts the touched fields, one per pass of the loop.
    for (std::size_t i = 0; i < other.Values.Count(); i += 37, ++changed)
        other.Values[i].Value += " & 100%";
    // A field the entry lacks adds one field found only on the right, hence changed + 1 below.
    other.Values.Add("new").Value = "x";
    const std::string otherText = other.SaveToText();
    EXPECT_EQ(changes.Count(otherText), changed + 1);
    EXPECT_EQ(changes.Count(otherText), FullCount(text, otherText));
}

// A text that can't be read as an entry file can't be counted either.
TEST(ChangedSettings, FailsAsReadingTheFileFails)
{
    // The bad texts cover a line without "=", an empty line inside the file, and malformed percent
    // escapes in values, option values and names.
    for (const std::string bad : {"nothing\r\n", "a=1\r\n\r\nb=2\r\n", "a=%4\r\n", "a=%zz\r\n", "a=1|x=%G0\r\n",
                                  "%=1\r\n", "a=1|x%=1\r\n"}) {
        SCOPED_TRACE(bad);
        std::string expected;
        try {
            TSipura().LoadFromText(bad);
        } catch (const std::runtime_error& error) {
            expected = error.what();
        }
        // The loader must refuse each text, or the message comparison below would check nothing.
        ASSERT_FALSE(expected.empty());
        try {
            CountChangedSettings("a=1\r\n", bad);
            ADD_FAILURE() << "counted";
        } catch (const std::runtime_error& error) {
            // The counter reports the loader's own message, word for word.
            EXPECT_EQ(error.what(), expected);
        }
        // Building a counter from a bad left text fails at once, not later at Count.
        EXPECT_THROW(TChangedSettings{bad}, std::runtime_error);
    }
}

}  // namespace
