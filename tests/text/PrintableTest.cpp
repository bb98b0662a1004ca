#include "text/Printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, ControlsAndBrokenUtf8AreWrittenAsHexLineBreaksAsBackslashNAndEverythingElseStays)
{
    const struct {
        std::string In, Shown;
    } cases[] = {
        {"plain text 0-9 ~!\\x41", "plain text 0-9 ~!\\x41"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},  // OSC, bell, clear screen
        {std::string("a\0b\tc\r\nd\x7f", 9), "a\\x00b\\x09c\\x0d\\nd\\x7f"},
        {"\x9b" "2J \x9d" "0;t\x9c", "\\x9b2J \\x9d0;t\\x9c"},      // C1 as raw bytes
        {"\xc2\x9b" "2J \xc2\x80", "\\xc2\\x9b2J \\xc2\\x80"},       // C1 in UTF-8
        {"caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"caf\xe9", "caf\\xe9"},                                    // Latin-1
        {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},    // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                        // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},               // past U+10FFFF
        {"\xe2\x82", "\\xe2\\x82"},                                 // cut short
        {"\xe2\x82\x1b", "\\xe2\\x82\\x1b"},
        {"\xff\xfe", "\\xff\\xfe"},
        // Bidirectional controls, which turn the text around them on screen.
        {"a\xe2\x80\x8e\xe2\x80\x8f", "a\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},                 // U+200E, U+200F
        {"\xe2\x80\xaa\xe2\x80\xae" "evil", "\\xe2\\x80\\xaa\\xe2\\x80\\xae" "evil"},     // U+202A, U+202E
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},                 // U+2066, U+2069
        {"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5"},  // U+200D, U+202F, U+2065 stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printable(c.In), c.Shown) << c.Shown;
}

TEST(Printable, AMessageKeepsItsLineBreaksWhenAsked)
{
    EXPECT_EQ(Printable("one\ntwo\r\n\x1b", TLineBreaks::Keep), "one\ntwo\\x0d\n\\x1b");
    EXPECT_EQ(Printable("one\ntwo"), "one\\ntwo");
}

}  // namespace
