// The JSON string of any bytes: escapes, UTF-8 kept, other bytes as Latin-1.
#include "JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, EscapesAndMapsEveryByte)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {"plain 46", "\"plain 46\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x9e", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x9e\""},
        // Latin-1 bytes and broken sequences: one \u00XX per byte.
        {"caf\xe9", "\"caf\\u00e9\""},
        {"\xc3", "\"\\u00c3\""},
        {"\xc3(", "\"\\u00c3(\""},
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                  // overlong "/"
        {"\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\""},       // overlong
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},       // a surrogate
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // past U+10FFFF
        {"\xe2\x82", "\"\\u00e2\\u0082\""},                  // cut short
        {"\xff\xfe", "\"\\u00ff\\u00fe\""},
        // C1 and bidirectional controls in UTF-8 are escaped, as on the lines.
        {"\xc2\x80\xc2\x9b" "2J\xc2\xa0", "\"\\u0080\\u009b2J\xc2\xa0\""},
        {"\xe2\x80\x8e\xe2\x80\xae" "evil\xe2\x81\xa9", "\"\\u200e\\u202eevil\\u2069\""},
        {"\xe2\x80\x8d", "\"\xe2\x80\x8d\""},
    };
    for (const auto& [bytes, json] : cases)
        EXPECT_EQ(JsonString(bytes), json) << json;
}

// Decodes UTF-8 by the bits of each sequence; false for anything malformed.
bool IsWellFormedUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        unsigned long point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c >> 6) != 0x2)
                return false;
            point = (point << 6) | (c & 0x3F);
        }
        const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Whatever the bytes, the result is well-formed UTF-8 with no raw control
// byte and only JSON's escapes, so any JSON reader takes it.
TEST(JsonText, AnyBytesGiveValidJson)
{
    std::string every;
    for (int c = 0; c < 256; ++c)
        for (int d = 0; d < 256; ++d)
            every += {static_cast<char>(c), static_cast<char>(d), static_cast<char>((c * 7 + d) & 0xFF)};
    const std::string json = JsonString(every);
    ASSERT_TRUE(IsWellFormedUtf8(json));
    ASSERT_EQ(json.front(), '"');
    ASSERT_EQ(json.back(), '"');
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(json[i]);
        ASSERT_TRUE(c >= 0x20 && c != 0x7F && c != '"') << i;
        if (c == '\\') {
            char next = json[++i];
            ASSERT_NE(std::string("\"\\bfnrtu").find(next), std::string::npos) << i;
            if (next == 'u') {
                // \u00XX, or one of the bidirectional controls \u20XX.
                const std::string escaped = json.substr(i + 1, 2);
                ASSERT_TRUE(escaped == "00" || escaped == "20") << escaped;
                i += 4;
            }
        }
    }
}

} // namespace
