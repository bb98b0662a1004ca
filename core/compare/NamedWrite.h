// A few settings, named by setting name (a provisioning profile's), written
// to an adapter: the adapter's own fields as just read with those settings
// set, what that changes, and the check of the page read back afterwards.
#pragma once

#include "compare/FlatProfile.h"
#include "compare/PageDetails.h"
#include "config/Sipura.h"

#include <cstddef>
#include <string>
#include <vector>

struct TSettingChange {
    std::string Name;     // the setting name
    std::size_t Field;    // the adapter's field
    std::string Before;   // what the adapter has (empty when masked)
    std::string After;    // what the write sets (a choice: the adapter's own label)
    bool Masked = false;  // the page shows the value masked: it can be set, not seen
};

struct TNamedWrite {
    TSipuraValues Fields;                 // what to post: the adapter's fields, the settings set
    std::vector<TSettingChange> Changes;  // in the order the settings were named
    std::vector<std::string> AlreadySet;  // named settings that already hold the value asked
    std::vector<std::string> Lacking;     // named settings the adapter doesn't have
};

// Sets `settings` in the fields `adapter` read from the adapter's page
// `page`: a text field takes the value, a choice its option of that label
// (letter case ignored). <Name/> (no value) asks for nothing; a name given
// twice takes the later value. A masked field is changed unless the value
// given is itself only asterisks. Throws std::runtime_error naming each
// setting whose label the choice doesn't offer, with the labels it does:
// nothing is to be written then.
TNamedWrite PlanNamedWrite(const TSipuraValues& adapter, const TPageDetails& page,
                           const std::vector<TProfileSetting>& settings);

struct TNamedCheck {
    std::size_t Checked = 0;                 // changes whose value could be read back
    std::vector<TSettingChange> DidNotTake;  // Before: what the page read back holds
};

// Whether the page read back as `readBack` (its masked fields `masked`)
// holds each change of `plan`; masked changes can't be checked.
TNamedCheck CheckNamedWrite(const TNamedWrite& plan, const TSipuraValues& readBack, const TNameSet& masked);
