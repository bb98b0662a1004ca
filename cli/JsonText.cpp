#include "JsonText.h"

#include "text/Printable.h"

namespace {

// Lowercase digits, indexed by one nibble at a time.
constexpr char Hex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, char32_t codePoint)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += Hex[(codePoint >> shift) & 0xF];
}

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t CodePoint(std::string_view bytes, std::size_t at, std::size_t length)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    // The lead byte keeps 5, 4 or 3 bits. For C3 A9 that gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t codePoint = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k)
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[at + k]) & 0x3F);
    return codePoint;
}

bool IsContinuation(std::string_view bytes, std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    // Reading past the end counts as no continuation, so a sequence cut off at the end gives
    // length 0.
    if (at >= bytes.size())
        return false;
    unsigned char c = static_cast<unsigned char>(bytes[at]);
    return c >= low && c <= high;
}

// Length of the well-formed UTF-8 sequence of two or more bytes at `at`
// (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF);
// 0 when there is none.
std::size_t SequenceLength(std::string_view bytes, std::size_t at)
{
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return IsContinuation(bytes, at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 the second byte must be at least A0, which rules out overlong forms. After ED
        // it must be at most 9F, which rules out the surrogates D800 to DFFF.
        unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return IsContinuation(bytes, at + 1, low, high) && IsContinuation(bytes, at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 the second byte must be at least 90, which rules out overlong forms. After F4
        // it must be at most 8F, which keeps the result at or below U+10FFFF.
        unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return IsContinuation(bytes, at + 1, low, high) && IsContinuation(bytes, at + 2)
                       && IsContinuation(bytes, at + 3)
                   ? 4
                   : 0;
    }
    return 0;
}

} // namespace

std::string JsonString(std::string_view bytes)
{
    std::string out;
    // Room for the two quotes; escapes may still make the string grow.
    out.reserve(bytes.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    AppendUnicodeEscape(out, c);
                else
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        if (std::size_t length = SequenceLength(bytes, i)) {
            // C1 controls and bidirectional controls are escaped, so that
            // JSON printed on a terminal is as safe as the lines.
            const char32_t codePoint = CodePoint(bytes, i, length);
            // A multi-byte code point at or below 0x9F can only be U+0080 to U+009F, which is C2
            // 80 to C2 9F.
            if (codePoint <= 0x9F || IsBidiControl(codePoint))
                AppendUnicodeEscape(out, codePoint);
            else
                out.append(bytes.substr(i, length));
            i += length;
        } else {
            AppendUnicodeEscape(out, c);
            ++i;
        }
    }
    out += '"';
    return out;
}
