// Printable on any bytes: what it gives holds no control byte (C0 but the
// kept line break, DEL, C1 raw or encoded), is well-formed UTF-8, and is
// given back unchanged when escaped again.
#include "text/Printable.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(const std::string& shown, bool keepLines)
{
    for (std::size_t i = 0; i < shown.size();) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !(keepLines && c == '\n')) || c == 0x7F)
                std::abort();
            ++i;
            continue;
        }
        // Only well-formed sequences of U+00A0 and above get through.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (c < 0xC2 || c > 0xF4 || i + length > shown.size() || (c == 0xC2 && static_cast<unsigned char>(shown[i + 1]) < 0xA0))
            std::abort();
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(shown[i + k]) & 0xC0) != 0x80)
                std::abort();
        i += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (TLineBreaks lines : {TLineBreaks::Escape, TLineBreaks::Keep}) {
        const std::string shown = Printable(text, lines);
        Check(shown, lines == TLineBreaks::Keep);
        if (Printable(shown, lines) != shown)
            std::abort();
    }
    return 0;
}
