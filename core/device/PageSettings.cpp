#include "device/PageSettings.h"
#include "device/DeviceError.h"

void ReadPageSettings(TSipura& config, std::string page)
{
    config.Data = std::move(page);
    config.ParsePage();
    if (config.Values.Count() == 0)
        throw DeviceError(NoSettingsReason);
}
