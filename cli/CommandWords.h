// A command line given as one text (a backup hook's CMD) split into the
// words of its argument vector as a POSIX shell splits words, but without a
// shell: nothing is expanded and nothing is run but the one program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits `command`: blanks (space, tab, newline) part words; '…' keeps
// everything inside as it is; "…" keeps everything but \" \\ \$ \` and a
// backslash before a newline; outside quotes a backslash keeps the next
// byte ("\ " a blank within a word) and drops a newline after it. Throws
// std::invalid_argument for an unclosed quote, a trailing backslash, no
// word at all, and for an unquoted | & ; < > ( ) $ or ` (the shell's
// operators and expansions, which only a shell gives: sh -c '…' runs one).
std::vector<std::string> SplitCommandWords(std::string_view command);
