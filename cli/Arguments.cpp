/*
 * Splits one command's words in a single left-to-right pass. A word of two or more characters that
 * starts with "-" and comes before any "--" is an option; every other word is an operand, kept in
 * order. Flags and valued options land in separate containers that Has, Value and Number query,
 * and Operands and AllOperands hand back the operands.
 */
#include "Arguments.h"

#include "CliError.h"

TArguments::TArguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
                       const std::set<std::string>& valued)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is an operand, as is every word after "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            Positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Splitting at the first "=" lets "--dir=a=b" keep the value "a=b". Without "=", find
        // gives npos and substr takes the whole word as the name.
        std::size_t equals = word.find('=');
        std::string name = word.substr(0, equals);
        // Only the name is shown: what follows "=" may be a secret.
        if (name == "--password" || name == "-p")
            throw UsageError("passwords are never taken on the command line; use --password-file FILE "
                             "or the environment variable DOVRANI_PASSWORD");
        // Both containers are checked, so a flag or a valued option is refused the second time,
        // whichever form each use takes.
        if (Flags.count(name) > 0 || Values.count(name) > 0)
            throw UsageError("option " + name + " given twice");
        if (flags.count(name) > 0) {
            if (equals != std::string::npos)
                throw UsageError("option " + name + " takes no value");
            Flags.insert(name);
        } else if (valued.count(name) > 0) {
            // Without "=", the next word is the value even when it starts with "-", and ++i keeps
            // it from being read as an option.
            if (equals != std::string::npos)
                Values[name] = word.substr(equals + 1);
            else if (i + 1 < words.size())
                Values[name] = words[++i];
            else
                throw UsageError("option " + name + " needs a value");
        } else {
            throw UsageError("unknown option " + name);
        }
    }
}

std::optional<std::string> TArguments::Value(const std::string& option) const
{
    auto found = Values.find(option);
    if (found == Values.end())
        return std::nullopt;
    return found->second;
}

unsigned long TArguments::Number(const std::string& option, unsigned long otherwise, unsigned long min,
                                 unsigned long max) const
{
    const auto text = Value(option);
    if (!text)
        return otherwise;
    // Nine digits at most: the number then fits whatever it is compared with.
    const bool digits = !text->empty() && text->size() <= 9
                        && text->find_first_not_of("0123456789") == std::string::npos;
    // stoul only sees digits already checked, so "007" reads as 7.
    const unsigned long number = digits ? std::stoul(*text) : 0;
    if (!digits || number < min || number > max)
        throw UsageError(option + " takes a number from " + std::to_string(min) + " to " + std::to_string(max) + ": "
                         + *text);
    return number;
}

const std::vector<std::string>& TArguments::Operands(std::size_t count, const std::string& usage) const
{
    if (Positional.size() != count)
        throw UsageError(std::string(Positional.size() < count ? "missing operand" : "too many operands")
                         + "\nusage: " + usage);
    return Positional;
}
