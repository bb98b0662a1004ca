// The state of the simulated adapter: its configuration, the advanced
// administration page that shows it, and the upload that changes it. Safe
// to use from several connections at once.
#pragma once

#include "AdapterPage.h"
#include "compare/FieldComparison.h"
#include "config/Sipura.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class TSimulatedDevice {
public:
    // Starts from the fields found on `page`, shown as `model` lays them
    // out (the phone with `macAddress`); uploads leave the fields named in
    // `ignored` as they are.
    explicit TSimulatedDevice(std::string page, TNameSet ignored = {},
                              TAdapterModel model = TAdapterModel::Phone,
                              std::string macAddress = std::string(DefaultMacAddress));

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

private:
    mutable std::mutex Lock;
    TSipura Device;
    const TNameSet Ignored;
    const TAdapterModel Layout;
    const std::string Mac;
    std::shared_ptr<const std::string> Rendered;
};
