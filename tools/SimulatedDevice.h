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
    // out; uploads leave the fields named in `ignored` as they are.
    explicit TSimulatedDevice(std::string page, TNameSet ignored = {},
                              TAdapterModel model = TAdapterModel::Phone);

    // The advanced administration page of the present configuration.
    std::shared_ptr<const std::string> Page() const;
    TAdapterModel Model() const { return Layout; }

    // Applies an upload body of name=value pairs joined by "&", each name
    // and value escaped as in the upload: an input takes the value, a select
    // selects its option with that value; unknown and ignored names change
    // nothing. Throws "Invalid hex digit" for a malformed escape, changing
    // nothing.
    void Apply(std::string_view body);

private:
    mutable std::mutex Lock;
    TSipura Device;
    const TNameSet Ignored;
    const TAdapterModel Layout;
    std::shared_ptr<const std::string> Rendered;
};
