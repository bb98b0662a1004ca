// Provisioning profiles: the XML <flat-profile> the adapters read at boot,
// one element per setting named by its setting name (SettingNames.h).
//
// Written: <flat-profile>, one line per setting in page order, </flat-profile>.
// A text field gives its value and a choice its selected label; a value of
// only asterisks (a masked password) is left out, an empty value is written
// <Name></Name> (which empties the setting on the adapter, where <Name/>
// would leave it unchanged). Only printable ASCII is written; a setting
// holding any other byte is left out and reported, as is every field of a
// name more than one field of the page has, and a name that can't be an
// XML element name (IsXmlElementName).
//
// Read with expat: every <flat-profile> element anywhere in the document,
// its child elements being the settings (attributes, such as the adapters'
// own "group", are ignored).
#pragma once

#include "compare/PageDetails.h"
#include "config/Sipura.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TProfileOut {
    std::string Xml;
    // Settings left out, each as "NAME: why" (a name another field of the
    // page already has, a byte that is not printable ASCII).
    std::vector<std::string> LeftOut;
};

// The profile of the configuration `entry`, read from the page `page`.
TProfileOut WriteProfile(const TSipuraValues& entry, const TPageDetails& page);

struct TProfileSetting {
    std::string Name;
    // Nothing for <Name/> (keep the value), the text for <Name>text</Name>.
    std::optional<std::string> Value;
};

// The settings a profile names, in document order. Throws "Cannot read the
// profile: " and expat's reason with the line for a malformed document, and
// "Cannot read the profile: it holds no <flat-profile>" for one without.
std::vector<TProfileSetting> ReadProfile(std::string_view xml);

struct TProfileApplied {
    std::size_t Changed = 0;              // settings whose value changed
    std::vector<std::string> Unmatched;   // names that match no setting of the page
    std::vector<std::string> Refused;     // "NAME: why" (a label the choice doesn't offer, a repeated name)
};

// Sets each setting `settings` names in `entry` (read from the page `page`):
// a text field to the value, a choice to its option of that label (letter
// case ignored); <Name/> keeps the value, <Name></Name> empties it.
TProfileApplied ApplyProfile(TSipuraValues& entry, const TPageDetails& page,
                             const std::vector<TProfileSetting>& settings);

struct TProfileCheck {
    std::size_t Checked = 0;              // settings read back and compared
    // "NAME: the adapter has \"X\", the profile \"Y\"", or "NAME: the
    // adapter has no such setting".
    std::vector<std::string> DidNotTake;
    // Settings the page shows as asterisks, which can't be read back.
    std::vector<std::string> Unreadable;
};

// Whether the adapter read as `adapter` from the page `page` holds every
// setting `settings` names as the profile sets it (a choice by its label,
// letter case ignored); <Name/> asks for nothing.
TProfileCheck CheckProfile(const TSipuraValues& adapter, const TPageDetails& page,
                           const std::vector<TProfileSetting>& settings);
