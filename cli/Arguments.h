// The words of one command's command line: options and their values, and
// the operands in order.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TArguments {
public:
    // Reads `words` (the command's words, the command name excluded).
    // `flags` are the options without a value, `valued` those with one
    // ("--name VALUE" or "--name=VALUE"); "--" ends the options. Throws a
    // usage error for an unknown option, a missing value, an option given
    // twice, or a password given on the command line.
    TArguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
               const std::set<std::string>& valued);

    bool Has(const std::string& option) const { return Flags.count(option) > 0 || Values.count(option) > 0; }
    std::optional<std::string> Value(const std::string& option) const;
    // The whole number given with `option`, `otherwise` when it isn't given;
    // a usage error ("--jobs takes a number from 1 to 256: x") unless it is
    // digits alone from `min` to `max`.
    unsigned long Number(const std::string& option, unsigned long otherwise, unsigned long min,
                         unsigned long max) const;

    // The operands; throws a usage error unless there are exactly `count`.
    const std::vector<std::string>& Operands(std::size_t count, const std::string& usage) const;
    // The operands, however many, for a command whose first operand says
    // how many it takes.
    const std::vector<std::string>& AllOperands() const { return Positional; }

private:
    std::set<std::string> Flags;
    std::map<std::string, std::string> Values;
    std::vector<std::string> Positional;
};
