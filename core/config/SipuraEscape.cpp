// Value escaping shared by entry files and the upload body.
#include "config/Sipura.h"

#include <array>

namespace {

// Characters written as "%" and two upper-case hex digits. Carriage return
// and line feed are among them so that a value can never split a line of an
// entry file.
constexpr std::string_view EscapedCharacters = "$;:&=/,()|<>#[]!%+\r\n";

constexpr std::array<bool, 256> MakeEscapeTable()
{
    std::array<bool, 256> table{};
    for (char c : EscapedCharacters)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr auto MustEscape = MakeEscapeTable();
constexpr char UpperHex[] = "0123456789ABCDEF";

} // namespace

std::string EncodeValue(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (MustEscape[byte]) {
            result += '%';
            result += UpperHex[byte >> 4];
            result += UpperHex[byte & 0x0F];
        } else if (c == ' ') {
            result += '+';
        } else {
            result += c;
        }
    }
    return result;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw std::runtime_error("Invalid hex digit");
}

int HexToInt(char high, char low)
{
    return 16 * HexDigit(UpperAscii(high)) + HexDigit(UpperAscii(low));
}

std::string DecodeValue(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (text.size() - i < 3)
                throw std::runtime_error("Invalid hex digit");
            result += static_cast<char>(HexToInt(text[i + 1], text[i + 2]));
            i += 2;
        } else if (c == '+') {
            result += ' ';
        } else {
            result += c;
        }
    }
    return result;
}
