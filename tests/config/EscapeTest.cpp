/*
 * Checks the escaping used for entry files and upload bodies. EncodeValue turns a space into "+"
 * and listed punctuation into upper-case %XX while passing other bytes through, and DecodeValue
 * reverses that and rejects malformed escapes with "Invalid hex digit".
 */
#include "config/Sipura.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    std::string Text;
    std::string Encoded;
};

TEST(EncodeValue, EscapesSpecialCharactersAndSpaces)
{
    // Tab, quote, "?", "@", "~", bytes from 0x80 up and even NUL pass through unchanged. "|", "=",
    // "&" and "%" are among those escaped, which is what lets them act as separators in the file
    // and in the body.
    const EscapeCase cases[] = {
        {"a b/c", "a+b%2Fc"},
        {"100%", "100%25"},
        {"x+y", "x%2By"},
        {"", ""},
        {"$;:&=/,()|<>#[]!%+", "%24%3B%3A%26%3D%2F%2C%28%29%7C%3C%3E%23%5B%5D%21%25%2B"},
        {"az.-_*'\"?@~\t", "az.-_*'\"?@~\t"},
        {"line\r\nbreak", "line%0D%0Abreak"},
        {"\xA9\xFF\x80", "\xA9\xFF\x80"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeValue(c.Text), c.Encoded) << c.Text;
}

TEST(DecodeValue, UndoesEscapes)
{
    // Both hex cases are accepted, and a raw high byte such as 0xA9 passes through unchanged.
    const EscapeCase cases[] = {
        {"a b/c", "a+b%2fc"},
        {"A+", "%41%2B"},
        {"", ""},
        {"plain", "plain"},
        {"\xA9", "%a9"},
        {"\xA9", "\xA9"},
        {"x\r\ny", "x%0D%0Ay"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeValue(c.Encoded), c.Text) << c.Encoded;
}

TEST(DecodeValue, RejectsMalformedEscapes)
{
    // Non-hex characters, an escape cut short at the end, and a sign or space in place of a digit
    // all fail the same way.
    for (const char* text : {"%zz", "ab%4", "ab%", "%", "%G0", "%-1", "% 1"}) {
        try {
            DecodeValue(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid hex digit") << text;
        }
    }
}

// All 256 byte values survive an encode followed by a decode.
TEST(DecodeValue, InvertsEncodeValueForEveryByte)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(DecodeValue(EncodeValue(all)), all);
    EXPECT_EQ(DecodeValue(EncodeValue(" + % ")), " + % ");
}

TEST(HexToInt, AcceptsBothCases)
{
    EXPECT_EQ(HexToInt('0', '0'), 0);
    EXPECT_EQ(HexToInt('f', 'F'), 255);
    EXPECT_EQ(HexToInt('2', 'b'), 0x2B);
    // HexDigit accepts only digits and upper-case letters, as the 'a' case shows, so HexToInt's
    // acceptance of 'f' must come from folding the case before the digit is read.
    EXPECT_EQ(HexDigit('9'), 9);
    EXPECT_EQ(HexDigit('A'), 10);
    EXPECT_THROW(HexDigit('a'), std::runtime_error);
}

} // namespace
