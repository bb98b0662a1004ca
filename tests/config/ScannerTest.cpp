/*
 * Checks TSipura's page scanner and form parser from the outside. TagName and TagAttributes split
 * the text of one tag, and SplitAttributes fills Attributes, which GetAttribute and HasAttribute
 * then search. NextTag and ReadText walk Data from Pos, which counts from 1. ParsePage ties these
 * together, turning the fields after the body tag into Values records, and FindProperty looks a
 * record up by name. The Fields and Parse helpers flatten Values into plain Field structs so a
 * whole result compares in one EXPECT_EQ.
 */
#include "config/Sipura.h"

#include <gtest/gtest.h>

namespace {

using Tokens = std::vector<std::string>;

// The name runs from after "<" to the first space, with ASCII letters upper-cased, so a tab or "/"
// stays in it and byte E9 passes unchanged. The attributes are the rest of the tag minus its final
// character; that dropped character is why "<input name" yields "nam".
TEST(Scanner, TagNameAndAttributes)
{
    // One tag, with the name and the attribute text expected from it.
    struct Case {
        std::string Tag, Name, Attributes;
    } cases[] = {
        {"<input name=\"1\">", "INPUT", "name=\"1\""},
        {"</select>", "/SELECT", ""},
        {"<Option>", "OPTION", ""},
        {"<option selected value=\"1\">", "OPTION", "selected value=\"1\""},
        {"<input/>", "INPUT/", ""},
        {"<input\tname=x>", "INPUT\tNAME=X", ""},
        {"<inpu\xE9t a>", "INPU\xE9T", "a"},
        {"<input name", "INPUT", "nam"},  // text ended before ">": the last real character is lost
        {"<", "", ""},
        {"", "", ""},
        {"<>", "", ""},
    };
    // Both calls get the same tag; streaming the tag names the failing case in the report.
    for (const auto& c : cases) {
        EXPECT_EQ(TSipura::TagName(c.Tag), c.Name) << c.Tag;
        EXPECT_EQ(TSipura::TagAttributes(c.Tag), c.Attributes) << c.Tag;
    }
}

// Tokens split at spaces only, skipping runs of spaces and leading spaces. A double-quoted span
// keeps its spaces, even when reopened right after a closing quote as in "1""2 3", while single
// quotes group nothing. All-space text yields one empty token, empty text none, and an unclosed
// quote runs to the end.
TEST(Scanner, SplitAttributes)
{
    struct Case {
        std::string Text;
        Tokens Expected;
    } cases[] = {
        {"name=\"a b\" value=\"\" selected", {"name=\"a b\"", "value=\"\"", "selected"}},
        {"  size=20   maxlength=2047", {"size=20", "maxlength=2047"}},
        {"   ", {""}},
        {"", {}},
        {"a=\"x y", {"a=\"x y"}},
        {"x=\"1\"\"2 3\" /", {"x=\"1\"\"2 3\"", "/"}},
        {"Name='a b'", {"Name='a", "b'"}},
        {"a\tb c", {"a\tb", "c"}},
    };
    // One scanner serves every case, so each exact match also shows that a call replaces the
    // earlier tokens rather than adding to them.
    TSipura sipura;
    for (const auto& c : cases) {
        sipura.SplitAttributes(c.Text);
        EXPECT_EQ(sipura.Attributes, c.Expected) << c.Text;
    }
}

// GetAttribute takes the first token whose part before "=" matches the name in any letter case, so
// NAME="a b" hides name=second. A value opening with a double quote loses that quote and its last
// character, so t="ab gives "a" and x=" gives "", while single quotes stay. HasAttribute matches
// whole names with or without "=", never a prefix or a value.
TEST(Scanner, GetAndHasAttribute)
{
    TSipura sipura;
    // Attributes is set directly, which keeps SplitAttributes out of these checks.
    sipura.Attributes = {"NAME=\"a b\"", "size=20", "value=", "Selected", "x=\"", "q='v'", "name=second", "t=\"ab"};
    EXPECT_EQ(sipura.GetAttribute("name"), "a b");
    EXPECT_EQ(sipura.GetAttribute("Size"), "20");
    EXPECT_EQ(sipura.GetAttribute("value"), "");
    EXPECT_EQ(sipura.GetAttribute("selected"), "");  // tokens without "=" never match
    EXPECT_EQ(sipura.GetAttribute("x"), "");
    EXPECT_EQ(sipura.GetAttribute("q"), "'v'");
    EXPECT_EQ(sipura.GetAttribute("t"), "a");  // the last character goes, whatever it is
    EXPECT_EQ(sipura.GetAttribute("missing"), "");
    EXPECT_TRUE(sipura.HasAttribute("selected"));
    EXPECT_TRUE(sipura.HasAttribute("SIZE"));
    EXPECT_TRUE(sipura.HasAttribute("value"));
    EXPECT_FALSE(sipura.HasAttribute("select"));
    EXPECT_FALSE(sipura.HasAttribute("20"));
}

// NextTag skips text up to "<" and ends at the first ">" outside double quotes; ReadText returns
// the text up to the next "<". Pos counts from 1: after "text", Pos 16 is the "<" at index 15, and
// after the unclosed "<z" it is size() + 1, that is 18, where both calls return "".
TEST(Scanner, NextTagAndReadTextStayInsideData)
{
    TSipura sipura;
    sipura.Data = "ab<x y=\">\">text<z";
    EXPECT_EQ(sipura.NextTag(), "<x y=\">\">");
    EXPECT_EQ(sipura.ReadText(), "text");
    EXPECT_EQ(sipura.Pos, 16u);
    EXPECT_EQ(sipura.NextTag(), "<z");
    EXPECT_EQ(sipura.Pos, sipura.Data.size() + 1);
    EXPECT_EQ(sipura.NextTag(), "");
    EXPECT_EQ(sipura.ReadText(), "");

    // Pos is set to 1 to start the new Data from its beginning; a quote that never closes still
    // lets the tag end at the last ">".
    sipura.Data = "<a \"unclosed>";
    sipura.Pos = 1;
    EXPECT_EQ(sipura.NextTag(), "<a \"unclosed>");
    sipura.Data = "no tags";
    sipura.Pos = 1;
    // With no "<" at all, NextTag gives "" and moves Pos past the end: 8 for seven characters.
    EXPECT_EQ(sipura.NextTag(), "");
    EXPECT_EQ(sipura.Pos, 8u);
}

// One Values record in comparable form. Choice is true when the record has Options, which is the
// case for a select, and Options becomes label-value pairs. The defaulted == lets EXPECT_EQ
// compare whole vectors.
struct Field {
    std::string Name;
    std::string Value;
    std::vector<std::pair<std::string, std::string>> Options;
    bool Choice = false;
    std::int32_t Size = 0;
    bool operator==(const Field&) const = default;
};

// Copies the records in their order in Values, turning each option's Label and Value into a pair.
std::vector<Field> Fields(const TSipura& sipura)
{
    std::vector<Field> fields;
    for (const auto& record : sipura.Values) {
        Field field{record.Name, record.Value, {}, record.Options.has_value(), record.Size};
        if (record.Options)
            for (const auto& option : record.Options->Items)
                field.Options.emplace_back(option.Label, option.Value);
        fields.push_back(field);
    }
    return fields;
}

// A fresh TSipura for each page, so no Pos or Values from an earlier parse carries over.
std::vector<Field> Parse(const std::string& page)
{
    TSipura sipura;
    sipura.Data = page;
    sipura.ParsePage();
    return Fields(sipura);
}

// Traced through the page: the input before BODY is skipped. Submit and reset inputs give no
// field, while a named button does, and an input without a name gets an empty one. A select's
// value is the label of its last selected option, "b" for 13, or "" when none is selected. Labels
// keep raw spaces and line ends, and other tags inside a select are ignored. Size reads signed
// decimals such as -7 and +3. "<input/ ..." is not an input because its name is INPUT/. Both
// duplicate names stay, and fields after </body> still count.
TEST(ParsePage, RecordsInputsAndSelectsOfTheBody)
{
    const std::string page =
        "<html><input name=\"before\"><BODY><form>"
        "<input type=\"text\" name=\"1\" size=\"20\" value=\"a b\" maxlength=2047>"
        "<input type=password name=P2 value=\"*****\">"
        "<input type=\"SUBMIT\" value=\"Submit\"><input type=Reset><input type=button name=b>"
        "<input value=\"noname\">"
        "<select name=\"12\"><option value=\"1\" selected>Yes</option><option value=\"0\">No</option></select>"
        "<select name=\"13\"><OPTION>  spaced\r\n label </OPTION><option selected>a</option><option selected>b</option></select>"
        "<select name=\"14\"><option value=\"x\">none selected</option><b>ignored</b></select>"
        "<select name=\"15\"></select>"
        "<input name=\"a>b\" size=-7><input name=slash />"
        "<input/ name=notinput>"
        "<input name=\"12\" value=dup></form></body>"
        "<form><input name=\"after\" size=+3></form>";
    const std::vector<Field> expected = {
        {"1", "a b", {}, false, 20},
        {"P2", "*****", {}, false, 0},
        {"b", "", {}, false, 0},
        {"", "noname", {}, false, 0},
        {"12", "Yes", {{"Yes", "1"}, {"No", "0"}}, true, 0},
        {"13", "b", {{"  spaced\r\n label ", ""}, {"a", ""}, {"b", ""}}, true, 0},
        {"14", "", {{"none selected", "x"}}, true, 0},
        {"15", "", {}, true, 0},
        {"a>b", "", {}, false, -7},
        {"slash", "", {}, false, 0},
        {"12", "dup", {}, false, 0},
        {"after", "", {}, false, 3},
    };
    EXPECT_EQ(Parse(page), expected);
}

// The fields start at the first tag named BODY, in any letter case, with or
// without attributes; inputs before it, and tags only starting with "body",
// don't count.
TEST(ParsePage, FieldsStartAtTheBodyTag)
{
    // Each page with the number of fields expected from it; "<body>" alone, or "<body" cut short,
    // gives none.
    const std::pair<std::string, std::size_t> cases[] = {
        {"<body><input name=a>", 1},
        {"<bOdY><input name=a>", 1},
        {"<BODY vLink=#ffffff aLink=#ffffff link=#ffffff><input name=a>", 1},
        {"<body ><input name=a>", 1},
        {"<body class=\"x>y\"><input name=a>", 1},
        {"<body\n\tclass=x><input name=a>", 1},
        {"<input name=before><tbody><input name=a>", 0},
        {"<bodyx><input name=a>", 0},
        {"<input name=a>", 0},
        {"", 0},
        {"<body>", 0},
        {"<body", 0},
    };
    for (const auto& [page, fields] : cases)
        EXPECT_EQ(Parse(page).size(), fields) << page;
}

TEST(ParsePage, EndsCleanlyOnTruncatedPages)
{
    // A tag the page ends in loses its last character, as any tag ended
    // before ">"; what was read whole stays.
    const struct {
        std::string Page;
        // For "<body><input name=\"a>", NextTag runs past the unclosed quote to the end and
        // TagAttributes drops the ">", leaving name="a. GetAttribute then drops the quote and the
        // last character, so the field's name is empty.
        std::vector<Field> Expected;
    } cases[] = {
        {"<body><input name=a", {{"", "", {}, false, 0}}},
        {"<body><", {}},
        {"<body><input name=\"a>", {{"", "", {}, false, 0}}},
        {"<body><select name=s>", {{"s", "", {}, true, 0}}},
        {"<body><select name=s><option value=1>x</option>", {{"s", "", {{"x", "1"}}, true, 0}}},
        {"<body><select name=s><option value=1>x</option><", {{"s", "", {{"x", "1"}}, true, 0}}},
    };
    for (const auto& c : cases) {
        std::vector<Field> got;
        // EXPECT_NO_THROW reports a throw against the page and leaves got empty, so the comparison
        // below fails as well.
        EXPECT_NO_THROW(got = Parse(c.Page)) << c.Page;
        EXPECT_EQ(got, c.Expected) << c.Page;
    }
    // A select cut off after a complete option keeps the field and its option.
    const std::vector<Field> expected = {{"s", "x", {{"x", "1"}}, true, 0}};
    EXPECT_EQ(Parse("<body><select name=s><option selected value=1>x</option>"), expected);
}

// Each case names the expected runtime_error text and how many records Values holds afterwards.
// The field being read when the error struck stays with an empty Value, so for size=abc field b is
// kept even though it has value=v. Size must be a plain decimal that fits in 32 bits: a leading
// space, "+-", hex or 2147483648 all fail.
TEST(ParsePage, ErrorsLeaveTheFieldsReadSoFar)
{
    struct Case {
        std::string Page, Message;
        std::size_t Count;
        std::string LastValue;
    } cases[] = {
        {"<body><input name=a><select name=s><option>x<b></select>", "Missing /OPTION tag", 2, ""},
        {"<body><input name=a><select name=s><option>x", "Missing /OPTION tag", 2, ""},
        {"<body><input name=a><input name=b size=abc value=v>", "'abc' is not a valid integer value", 2, ""},
        {"<body><input name=b size=\"2147483648\">", "'2147483648' is not a valid integer value", 1, ""},
        {"<body><input name=b size=\" 1\">", "' 1' is not a valid integer value", 1, ""},
        {"<body><input name=b size=+-1>", "'+-1' is not a valid integer value", 1, ""},
        {"<body><input name=b size=0x10>", "'0x10' is not a valid integer value", 1, ""},
    };
    for (const auto& c : cases) {
        TSipura sipura;
        sipura.Data = c.Page;
        try {
            sipura.ParsePage();
            ADD_FAILURE() << "no error for " << c.Page;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.Message) << c.Page;
        }
        // ASSERT stops the case before indexing with a wrong count; every Count is at least 1, so
        // Count - 1 never wraps.
        ASSERT_EQ(sipura.Values.Count(), c.Count) << c.Page;
        EXPECT_EQ(sipura.Values[c.Count - 1].Value, c.LastValue);
    }
    // The lowest 32-bit value is still accepted, so the range check spans the whole of int32.
    TSipura sipura;
    sipura.Data = "<body><input name=m size=-2147483648>";
    sipura.ParsePage();
    EXPECT_EQ(sipura.Values[0].Size, INT32_MIN);
}

// The second parse finds "c" without Pos being reset, so ParsePage starts over from the beginning
// of Data and drops the earlier records.
TEST(ParsePage, ReplacesThePreviousFields)
{
    TSipura sipura;
    sipura.Data = "<body><input name=a><input name=b>";
    sipura.ParsePage();
    sipura.Data = "<body><input name=c>";
    sipura.ParsePage();
    ASSERT_EQ(sipura.Values.Count(), 1u);
    EXPECT_EQ(sipura.Values[0].Name, "c");
}

// Add returns the new record by reference. FindProperty returns the first record whose name
// matches in any ASCII letter case, or nullptr; bytes outside ASCII compare exactly and a prefix
// never matches.
TEST(FindProperty, FirstMatchIgnoringAsciiCase)
{
    TSipura sipura;
    sipura.Values.Add("Line").Value = "first";
    sipura.Values.Add("LINE").Value = "second";
    sipura.Values.Add("\xE9t\xE9").Value = "latin";
    ASSERT_NE(sipura.FindProperty("line"), nullptr);
    EXPECT_EQ(sipura.FindProperty("line")->Value, "first");
    EXPECT_EQ(sipura.FindProperty("\xE9T\xE9")->Value, "latin");
    EXPECT_EQ(sipura.FindProperty("\xC9T\xC9"), nullptr);  // only ASCII letters fold
    EXPECT_EQ(sipura.FindProperty("Lin"), nullptr);
}

} // namespace
