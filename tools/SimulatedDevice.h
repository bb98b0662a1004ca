// The state of the simulated adapter: its configuration, the advanced
// administration page that shows it, and the upload that changes it. Safe
// to use from several connections at once.
#pragma once

#include "AdapterPage.h"
#include "compare/FieldComparison.h"
#include "config/Sipura.h"

#include <optional>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// What a firmware version does to a setting when the adapter starts into
// it: sets field `Field` to `Value` (adding it as an input when the page
// lacks it), or drops the field when `Value` is none.
struct TFirmwareChange {
    std::string Version;
    std::string Field;
    std::optional<std::string> Value;
};

class TSimulatedDevice {
public:
    // Starts from the fields found on `page`, shown as `model` lays them
    // out, with MAC address `macAddress` and software version `software`
    // (the model's own when empty); uploads leave the fields named in
    // `ignored` as they are.
    explicit TSimulatedDevice(std::string page, TNameSet ignored = {},
                              TAdapterModel model = TAdapterModel::Phone, std::string macAddress = {},
                              std::string software = {});

    // The advanced administration page of the present configuration.
    std::shared_ptr<const std::string> Page() const;
    TAdapterModel Model() const { return Layout; }

    // Applies an upload body of name=value pairs joined by "&", each name
    // and value escaped as in the upload: an input takes the value, a select
    // selects its option with that value; unknown and ignored names change
    // nothing. Throws "Invalid hex digit" for a malformed escape, changing
    // nothing.
    void Apply(std::string_view body);

    // Applies a provisioning profile (<flat-profile>) by setting name, as
    // the adapter does with the profile it fetched: each setting the page
    // names takes its value, a choice its option of that label; unknown
    // settings and ignored fields change nothing. Throws what reading the profile throws, changing
    // nothing.
    void ApplyProfile(std::string_view xml);
    const std::string& MacAddress() const { return Mac; }

    // The product and the software version its page shows.
    std::string Product() const { return ModelProduct(Layout); }
    std::string Software() const;
    // Whether its "Upgrade Enable" setting allows an upgrade.
    bool UpgradeEnabled() const;
    // Starts into firmware `version`: its page shows that version, and each
    // of `changes` for that version is made.
    void Upgrade(const std::string& version, const std::vector<TFirmwareChange>& changes);

private:
    mutable std::mutex Lock;
    TSipura Device;
    const TNameSet Ignored;
    const TAdapterModel Layout;
    const std::string Mac;
    TPageLook Look;
    std::string UpgradeField;  // the field captioned "Upgrade Enable"
    std::shared_ptr<const std::string> Rendered;
};
