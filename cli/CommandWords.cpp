/*
 * Splits a command text into argument words in one pass, building the current word and pushing it
 * when a blank follows or the text ends; quotes and backslashes add bytes to the word without
 * ending it.
 */
#include "CommandWords.h"

#include <stdexcept>

std::vector<std::string> SplitCommandWords(std::string_view command)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            // Runs of blanks give no empty words, but '' sets inWord and so gives one empty word.
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = command.find('\'', i + 1);
            if (end == std::string_view::npos)
                throw std::invalid_argument("a ' is not closed");
            word.append(command.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= command.size())
                    throw std::invalid_argument("a \" is not closed");
                const char d = command[i];
                if (d == '"')
                    break;
                // Any other backslash inside double quotes is kept as a literal byte.
                if (d == '\\' && i + 1 < command.size()) {
                    const char next = command[i + 1];
                    if (next == '"' || next == '\\' || next == '$' || next == '`') {
                        word += next;
                        ++i;
                        continue;
                    }
                    if (next == '\n') {
                        ++i;
                        continue;
                    }
                }
                // An unescaped $ or ` inside double quotes is refused rather than kept.
                if (d == '$' || d == '`')
                    throw std::invalid_argument(std::string("\"") + d
                                                + "\" would be expanded by a shell; run one with sh -c '...'");
                word += d;
            }
        } else if (c == '\\') {
            if (i + 1 >= command.size())
                throw std::invalid_argument("it ends with a backslash");
            // A backslash-newline before any byte of a word clears inWord, so it leaves no empty
            // word between blanks.
            if (command[i + 1] != '\n')
                word += command[i + 1];
            else if (word.empty())
                inWord = false;
            ++i;
        } else if (std::string_view("|&;<>()$`").find(c) != std::string_view::npos) {
            throw std::invalid_argument(std::string("\"") + c
                                        + "\" needs a shell; run one with sh -c '...' or quote it");
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    // Example: a 'b c' "d\$" gives the words a, b c and d$; blanks alone give no words and this
    // error.
    if (words.empty())
        throw std::invalid_argument("it names no program");
    return words;
}
