/*
 * Checks that SplitCommandWords splits a command line into words the way a shell would, using
 * whitespace, quotes and backslashes but expanding nothing. It also checks that it throws
 * std::invalid_argument on empty input, an unclosed quote, a trailing backslash, an operator, a
 * redirection, a substitution or a variable outside single quotes.
 */
#include "CommandWords.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(CommandWords, SplitAsAShellSplitsWordsWithoutExpandingAnything)
{
    // Inside double quotes a backslash is dropped only before a quote, backslash or dollar; before
    // x it stays, and a backslash-newline joins two words.
    const struct {
        const char* Command;
        std::vector<std::string> Words;
    } cases[] = {
        {"mail -s 'Dovrani: changed' admin@example.com", {"mail", "-s", "Dovrani: changed", "admin@example.com"}},
        {"  a\t b\nc  ", {"a", "b", "c"}},
        {"sh -c 'a | b; echo $X'", {"sh", "-c", "a | b; echo $X"}},
        {"say \"a \\\"b\\\" \\\\ \\$ \\x\"", {"say", "a \"b\" \\ $ \\x"}},
        {"one\\ word two\\\nthree", {"one word", "twothree"}},
        {"''  \"\" x", {"", "", "x"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"/usr/bin/logger *.Sipura", {"/usr/bin/logger", "*.Sipura"}},
    };
    for (const auto& split : cases)
        EXPECT_EQ(SplitCommandWords(split.Command), split.Words) << split.Command;

    for (const char* refused : {"", "   ", "'open", "\"open", "end\\", "a | b", "a; b", "a && b", "a > f", "a < f",
                                "$(x)", "`x`", "echo $HOME", "echo \"$HOME\"", "(a)"})
        EXPECT_THROW(SplitCommandWords(refused), std::invalid_argument) << refused;
}

} // namespace
