// JSON strings for the 8-bit bytes of names and values.
#pragma once

#include <string>
#include <string_view>

// `bytes` as a JSON string, quotes included. Well-formed UTF-8 sequences
// are kept as they are. Every other byte (0x80-0xFF outside such a
// sequence: the pages of these adapters are often Latin-1) stands for the
// Latin-1 character of the same value and is written as "\u00XX". Quotes,
// backslashes, control characters, DEL, the C1 controls (U+0080 to U+009F)
// and the bidirectional controls (IsBidiControl) are escaped. The result is
// always valid JSON in UTF-8, whatever the bytes.
std::string JsonString(std::string_view bytes);
