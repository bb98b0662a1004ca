// Setting names: what the adapters' provisioning profiles call a field,
// made from the page the field stands on rather than from its number, which
// differs between models and firmware.
//
// A field's setting name is its caption with every byte other than an ASCII
// letter, digit, "-" or "_" made "_", one for one; then "_N_" is added when
// the field stands on a tab whose id is "Ext N", "Line N" or "User N", or,
// on any other tab, in a section titled "Line Key N". "Line Enable" on tab
// "Ext 1" is Line_Enable_1_, "SIP T1" on tab "SIP" is SIP_T1.
#pragma once

#include "compare/FieldComparison.h"
#include "compare/PageDetails.h"
#include "config/Sipura.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr std::size_t NoField = TCompareRow::NoIndex;

// The setting name of a field with this caption, tab id and section title.
std::string SettingName(std::string_view caption, std::string_view tab, std::string_view section);

// A field whose name an earlier field of its page has already taken.
struct TRepeatedName {
    std::size_t Field;     // the page field that lost the name
    std::size_t Taken;     // the earlier page field that has it
    std::string Name;
};

struct TSettingNames {
    // One for each page field, in page order; empty for a repeated name.
    std::vector<std::string> Names;
    std::vector<TRepeatedName> Repeated;
};

TSettingNames NameSettings(const TPageDetails& details);

// For each page field, the index of the field of `values` that stands for
// it: the k-th field of a name on the page is the k-th field of that name in
// `values`; NoField where `values` has no such field.
std::vector<std::size_t> FieldsOnPage(const TPageDetails& details, const TSipuraValues& values);

// The fields of a configuration by setting name, read with the page it came
// from. A name repeated on the page stands for its first field only; a page
// field the configuration lacks has no name here.
class TFieldsByName {
public:
    struct TNamed {
        std::string Name;
        std::size_t Field;  // the configuration's field
        bool Masked;        // the page shows its value masked
    };

    TFieldsByName(const TPageDetails& page, const TSipuraValues& values);

    // The named fields in page order.
    const std::vector<TNamed>& InPageOrder() const { return Named; }
    // The field of that name; null when there is none, or when more than
    // one field of the page has that name.
    const TNamed* Find(std::string_view name) const;
    // The names more than one field of the page has, in page order: none of
    // their fields is found by name.
    const std::vector<std::string>& Repeated() const { return RepeatedNames; }
    bool IsRepeated(std::string_view name) const;

private:
    std::vector<TNamed> Named;
    std::vector<std::string> RepeatedNames;
    std::unordered_map<std::string_view, std::size_t> Index;  // into Named
};

// The option of a choice that a label names: the one of that label byte for
// byte, else the first whose label differs only in letter case; null when
// none does.
const TSipuraOption* OptionLabelled(const TSipuraEnum& options, std::string_view label);

// Writing one configuration to another model by setting name.
struct TNamedMatch {
    std::string Name;          // the setting name
    std::size_t Entry;         // the entry's field
    std::size_t Adapter;       // the adapter's field
    std::string Value;         // what the adapter's field is to hold (a choice: the adapter's label)
};

struct TByNameMatch {
    std::vector<TNamedMatch> Matched;     // in the entry's page order
    std::vector<std::string> OnlyEntry;   // setting names the adapter lacks
    std::vector<std::string> OnlyAdapter; // setting names the entry lacks
    std::vector<std::string> LeftOut;     // on both, but masked, or a choice the adapter doesn't offer
    std::vector<std::string> NotUnique;   // names repeated on either page: no field of theirs is matched
};

// What the preview says of a name in NotUnique.
inline constexpr const char* NotUniqueReason = "left out: the name is not unique";

// Whether `name` can be an XML element name as a profile writes it: not
// empty, and not beginning with a digit, "-" or ".".
bool IsXmlElementName(std::string_view name);

// Matches the settings of `entry` (read from the page `entryPage`) with
// those of `adapter` (read from `adapterPage`) by setting name. A matched
// setting takes the entry's value, a choice by the adapter's own option for
// the entry's label (letter case ignored); masked values, and labels the
// adapter doesn't offer, are left out. A name that more than one field of
// either page has is never matched: which of them is meant can't be told.
TByNameMatch MatchByName(const TSipuraValues& entry, const TPageDetails& entryPage, const TSipuraValues& adapter,
                         const TPageDetails& adapterPage);

// The adapter's fields with each matched setting's value: the form that
// writes the entry to the adapter under the adapter's own field numbers.
TSipuraValues WriteByName(const TByNameMatch& match, const TSipuraValues& adapter);

// The match shown as a comparison, one row per setting name: the adapter now
// on the left, what the write sets on the right. Matched settings are Same
// or Changed, the entry's alone OnlyRight, the adapter's alone OnlyLeft, and
// those left out Masked.
TFieldComparison ByNameComparison(const TByNameMatch& match, const TSipuraValues& adapter);
