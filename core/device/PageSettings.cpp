#include "device/PageSettings.h"
#include "device/DeviceError.h"

std::string CutShortPageReason(std::string_view page)
{
    const std::size_t lastOpen = page.rfind('<');
    if (lastOpen != std::string_view::npos && page.find('>', lastOpen) == std::string_view::npos)
        return "the adapter's answer ended inside a tag";

    // The form open where the first setting stands (a select, or an input
    // other than a button) holds the settings.
    TSipura scanner;
    scanner.Data = page;
    bool inForm = false, holdsSettings = false;
    while (scanner.Pos <= scanner.Data.size()) {
        const std::string_view tag = scanner.NextTagView();
        const std::string name = TSipura::TagName(tag);
        if (name == "INPUT") {
            scanner.SplitAttributes(TSipura::TagAttributes(tag));
            const std::string type = scanner.GetAttribute("Type");
            if (SameText(type, "Submit") || SameText(type, "Reset"))
                continue;
        }
        if (name == "FORM") {
            inForm = true;
        } else if (name == "/FORM") {
            if (holdsSettings)
                return {};
            inForm = false;
        } else if (inForm && !holdsSettings && (name == "INPUT" || name == "SELECT")) {
            holdsSettings = true;
        }
    }
    return holdsSettings ? "the adapter's answer ended before the end of its form" : "";
}

void ReadPageSettings(TSipura& config, std::string page)
{
    config.Data = std::move(page);
    config.ParsePage();
    if (config.Values.Count() == 0)
        throw DeviceError(NoSettingsReason);
}

bool LinksVoicePage(std::string_view page)
{
    const std::string upper = UpperAscii(page);
    std::string_view rest = upper;
    for (std::size_t at = rest.find("HREF="); at != std::string_view::npos; at = rest.find("HREF=")) {
        rest.remove_prefix(at + 5);
        std::string_view value = rest;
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
