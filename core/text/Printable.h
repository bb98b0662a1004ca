// Bytes from an adapter, an entry or a list, made safe to show: on a
// terminal, in an error text and in the window's boxes. Nothing shown this
// way can move the cursor, clear the screen, set a title or start a control
// sequence, and no byte is lost: what can't be shown as itself is written as
// \xNN (two lower-case hex digits), byte by byte.
#pragma once

#include <string>
#include <string_view>

// Whether a line break ("\n") in the text stays one: a message the program
// put together of several lines keeps them; a value from outside never does.
enum class TLineBreaks { Escape, Keep };

// `text` with a line break written as \n (unless kept), and every byte
// written as \xNN that is
//   any other C0 control (below 0x20) or DEL (0x7F),
//   a C1 control, raw (0x80 to 0x9F) or UTF-8 encoded (U+0080 to U+009F),
//   a bidirectional control (U+200E, U+200F, U+202A to U+202E, U+2066 to
//   U+2069), which would turn the text around it on the screen,
//   part of no well-formed UTF-8 sequence (a stray or overlong byte, a
//   surrogate, a sequence cut short, a code point past U+10FFFF);
// everything else, well-formed UTF-8 included, stays as it is.
// Whether a code point is one of those bidirectional controls.
bool IsBidiControl(char32_t codePoint);

std::string Printable(std::string_view text, TLineBreaks lineBreaks = TLineBreaks::Escape);
