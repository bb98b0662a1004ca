// The settings of a page read from the adapter. A page without any (a login
// page, another device's page, an empty answer) is no configuration, and
// reading it fails as a failed fetch does.
#pragma once

#include "config/Sipura.h"

#include <string>

// The reason a page without settings gives.
inline constexpr const char* NoSettingsReason = "The adapter's page holds no settings";

// Scans `page` into `config` (ParsePage, whose own errors pass on). Throws
// DeviceError with NoSettingsReason when the page holds no field.
void ReadPageSettings(TSipura& config, std::string page);
