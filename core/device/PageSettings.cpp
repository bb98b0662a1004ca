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
