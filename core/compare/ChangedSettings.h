// The number of settings that differ between two entry files, counted on
// their text without reading them into field lists: fast enough to count a
// thousand versions against an entry while a dialog opens.
//
// Each line of an entry file is one field: the part before the first "=" is
// the name, the part between that "=" and the first "|" the escaped value
// (for a choice field, the selected label). Escaping is deterministic, so
// equal escaped bytes are equal values; only where the bytes differ and an
// escape is in play are the two decoded and compared. Fields are matched as
// a setting by setting comparison matches them: by name, byte for byte, a
// name listed several times in order. A setting counts as changed when its
// value differs or when only one of the two has it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TChangedSettings {
public:
    // Counts against `entry`, the text of an entry file. Throws as reading
    // the file would on a malformed text ("Missing "="", "Invalid hex digit").
    explicit TChangedSettings(std::string entry);
    // The index points into the object's own text.
    TChangedSettings(const TChangedSettings&) = delete;
    TChangedSettings& operator=(const TChangedSettings&) = delete;

    // The settings that differ between the entry and `other`, the text of
    // another entry file; throws as above when `other` is malformed.
    std::size_t Count(std::string_view other) const;

private:
    struct TLine {
        std::string_view Name;
        std::string_view Value;  // escaped
        std::size_t Slot;        // the name's index into Occurrences
    };

    std::string Entry;
    std::deque<std::string> DecodedNames;                   // names that held an escape, decoded
    std::vector<TLine> Lines;                               // the entry's fields in order
    std::unordered_map<std::string_view, std::size_t> Slots;  // name -> slot
    std::vector<std::vector<std::size_t>> Occurrences;      // each name's lines, in order
};

// The same for two texts at once.
std::size_t CountChangedSettings(std::string_view left, std::string_view right);
