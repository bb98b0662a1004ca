// What the preview of a profile applied to many adapters says of the run as
// a whole: its summary line, the profile's settings no adapter of the run
// has (a mistake, most likely a typing one: nothing is written then), and
// whether any adapter skips a setting it lacks.
#pragma once

#include "compare/NearestNames.h"
#include "fleet/ProfileApply.h"

#include <string>
#include <vector>

struct TMissingSetting {
    std::string Name;
    TNearNames Nearest;  // the nearest names the adapters have
};

// The profile's settings that every adapter read lacks, in the profile's
// order, with the nearest names they have; none when no adapter was read.
std::vector<TMissingSetting> MissingSettings(const std::vector<TApplyAdapter>& work);

// Their names.
std::vector<std::string> MissingNames(const std::vector<TMissingSetting>& missing);

// "Proxi_1_: no adapter has it; did you mean Proxy_1_?" (without the
// question when no name is near).
std::string MissingSettingLine(const TMissingSetting& missing);

// Whether any adapter read lacks a setting of the profile and would skip it.
bool AnySkipped(const std::vector<TApplyAdapter>& work);

// "2 adapters to change; 1 unchanged; 0 failed" (+ "; N not read"),
// beginning "Stopped: " after a stop; with settings no adapter has, ending
// "; 1 setting no adapter has: nothing will be written".
std::string ApplyPreviewSummary(const TApplyCounts& counts, bool stopped, std::size_t missing);
