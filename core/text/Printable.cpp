// The escaping of shown bytes: a UTF-8 decoder that only says how long the
// well-formed sequence at a position is.
#include "text/Printable.h"

namespace {

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts `text` (which is
// not empty and starts with a byte of 0x80 or more), and its code point;
// 0 when none starts there.
std::size_t SequenceLength(std::string_view text, char32_t& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t length;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, smallest = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, smallest = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, smallest = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(c))
            return 0;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void AppendEscaped(std::string& shown, unsigned char c)
{
    static constexpr char Hex[] = "0123456789abcdef";
    shown += "\\x";
    shown += Hex[c >> 4];
    shown += Hex[c & 0xF];
}

} // namespace

bool IsBidiControl(char32_t codePoint)
{
    return codePoint == 0x200E || codePoint == 0x200F || (codePoint >= 0x202A && codePoint <= 0x202E)
        || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string Printable(std::string_view text, TLineBreaks lineBreaks)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\n')
                shown += lineBreaks == TLineBreaks::Keep ? "\n" : "\\n";
            else if (c < 0x20 || c == 0x7F)
                AppendEscaped(shown, c);
            else
                shown += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = SequenceLength(text.substr(i), codePoint);
        if (length == 0) {
            AppendEscaped(shown, c);
            ++i;
        } else if (codePoint <= 0x9F || IsBidiControl(codePoint)) {
            for (std::size_t k = 0; k < length; ++k)
                AppendEscaped(shown, static_cast<unsigned char>(text[i + k]));
            i += length;
        } else {
            shown.append(text.substr(i, length));
            i += length;
        }
    }
    return shown;
}
