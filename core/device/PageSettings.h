// The settings of a page read from the adapter. A page without any (a login
// page, another device's page, an empty answer) is no configuration, and
// reading it fails as a failed fetch does.
#pragma once

#include "config/Sipura.h"

#include <string>
#include <string_view>

// The reason a page without settings gives.
inline constexpr const char* NoSettingsReason = "The adapter's page holds no settings";

// Why a page that ended with the connection (no Content-Length, not
// chunked) is cut short: it ends inside a tag, or the form holding its
// settings is never closed. "" for a page that looks whole. A page cut
// short would pass for a configuration with part of its settings.
std::string CutShortPageReason(std::string_view page);

// Scans `page` into `config` (ParsePage, whose own errors pass on). Throws
// DeviceError with NoSettingsReason when the page holds no field.
void ReadPageSettings(TSipura& config, std::string page);
