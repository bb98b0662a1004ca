/*
 * Turns a fetched page into settings and spots a router page whose telephone settings live on a
 * linked voice page.
 */
#include "device/PageSettings.h"
#include "device/DeviceError.h"


void ReadPageSettings(TSipura& config, std::string page)
{
    config.Data = std::move(page);
    config.ParsePage();
    if (config.Values.Count() == 0)
        throw DeviceError(NoSettingsReason);
}

bool LinksVoicePage(std::string_view page)
{
    // Uppercased once, so "href" and the link targets compare without regard to letter case.
    const std::string upper = UpperAscii(page);
    std::string_view rest = upper;
    for (std::size_t at = rest.find("HREF="); at != std::string_view::npos; at = rest.find("HREF=")) {
        rest.remove_prefix(at + 5);
        std::string_view value = rest;
        // A quoted value runs to the matching quote, or to the end when never closed; an unquoted
        // one stops at whitespace or '>'.
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            const char quote = value.front();
            value.remove_prefix(1);
            value = value.substr(0, value.find(quote));
        } else {
            value = value.substr(0, value.find_first_of(" \t\r\n>"));
        }
        // Relative to the router's own page, as its navigation bar writes it.
        if (value == "VOICE/" || value == "VOICE/ADVANCED")
            return true;
    }
    return false;
}

std::string VoicePageNote(std::string_view page, std::string_view pagePath)
{
    if (pagePath == VoicePagePath || !LinksVoicePage(page))
        return {};
    return "the telephone settings are at " + std::string(VoicePagePath);
}
