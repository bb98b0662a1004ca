// The settings of a page read from the adapter. A page without any (a login
// page, another device's page, an empty answer) is no configuration, and
// reading it fails as a failed fetch does.
#pragma once

#include "config/Sipura.h"

#include <string>
#include <string_view>

// The reason a page without settings gives.
inline constexpr const char* NoSettingsReason = "The adapter's page holds no settings";

// Scans `page` into `config` (ParsePage, whose own errors pass on). Throws
// DeviceError with NoSettingsReason when the page holds no field.
void ReadPageSettings(TSipura& config, std::string page);

// Where a router of the family keeps its telephone settings: its own page
// (the default path) holds the network settings only, and links this one.
inline constexpr std::string_view VoicePagePath = "/admin/voice/advanced";

// Whether `page` links a voice section beside it (href "voice/" or
// "voice/advanced", as a router's navigation bar does): the telephone
// settings are elsewhere.
bool LinksVoicePage(std::string_view page);

// The words a front end adds to its result when the page read at
// `pagePath` links the voice section: "the telephone settings are at
// /admin/voice/advanced"; empty when it doesn't, or when it is that page.
std::string VoicePageNote(std::string_view page, std::string_view pagePath);
