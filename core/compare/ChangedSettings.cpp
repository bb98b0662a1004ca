#include "compare/ChangedSettings.h"

#include "config/Sipura.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

bool HasEscape(std::string_view text)
{
    for (const char c : text)
        if (c == '%' || c == '+')
            return true;
    return false;
}

// Where the line that starts `text` ends: its first CR or LF; npos for none.
std::size_t LineEnd(std::string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == '\r' || text[at] == '\n')
            return at;
    return std::string_view::npos;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Every "%" in the line is followed by two hexadecimal digits, as decoding
// each of its pieces demands: a piece ends at "=" or "|", neither a digit.
void CheckEscapes(std::string_view line)
{
    for (std::size_t at = line.find('%'); at != std::string_view::npos; at = line.find('%', at + 3))
        if (at + 2 >= line.size() || !IsHexDigit(line[at + 1]) || !IsHexDigit(line[at + 2]))
            throw std::runtime_error("Invalid hex digit");
}

bool SameValue(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (!HasEscape(a) && !HasEscape(b))
        return false;
    return DecodeValue(a) == DecodeValue(b);
}

// Calls `field(name, isDecoded, escapedValue)` for each line of an entry
// file's text, cutting lines as reading the file does. A name that holds an
// escape is given decoded, in `decoded`, with isDecoded set.
template <typename TField>
void ForEachField(std::string_view text, std::string& decoded, TField&& field)
{
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = LineEnd(rest);
        const std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw std::runtime_error("Missing \"=\"");
        CheckEscapes(line);
        std::string_view name = line.substr(0, equals);
        const bool isDecoded = HasEscape(name);
        if (isDecoded) {
            decoded = DecodeValue(name);
            name = decoded;
        }
        const std::string_view fields = line.substr(equals + 1);
        field(name, isDecoded, fields.substr(0, fields.find('|')));
    }
}

}  // namespace

TChangedSettings::TChangedSettings(std::string entry) : Entry(std::move(entry))
{
    std::string decoded;
    ForEachField(Entry, decoded, [this, &decoded](std::string_view name, bool isDecoded, std::string_view value) {
        if (isDecoded)
            name = DecodedNames.emplace_back(std::move(decoded));
        auto [slot, added] = Slots.try_emplace(name, Occurrences.size());
        if (added)
            Occurrences.emplace_back();
        Occurrences[slot->second].push_back(Lines.size());
        Lines.push_back({name, value, slot->second});
    });
}

std::size_t TChangedSettings::Count(std::string_view other) const
{
    std::vector<std::size_t> taken(Occurrences.size(), 0);
    std::size_t changed = 0, matched = 0;
    // Texts kept from one another mostly list the same names in the same
    // order: the entry's line after the last one matched is tried first.
    std::size_t next = 0;
    std::string decoded;
    ForEachField(other, decoded, [&](std::string_view name, bool, std::string_view value) {
        std::size_t slot;
        if (next < Lines.size() && Lines[next].Name == name) {
            slot = Lines[next].Slot;
        } else {
            const auto found = Slots.find(name);
            if (found == Slots.end()) {
                ++changed;  // only in `other`
                return;
            }
            slot = found->second;
        }
        const auto& lines = Occurrences[slot];
        if (taken[slot] == lines.size()) {
            ++changed;  // one more of this name than the entry has
            return;
        }
        const std::size_t line = lines[taken[slot]++];
        next = line + 1;
        ++matched;
        if (!SameValue(Lines[line].Value, value))
            ++changed;
    });
    return changed + (Lines.size() - matched);  // plus the entry's fields `other` lacks
}

std::size_t CountChangedSettings(std::string_view left, std::string_view right)
{
    return TChangedSettings(std::string(left)).Count(right);
}
