#include "compare/NamedWrite.h"

#include "compare/SettingNames.h"
#include "compare/WriteCheck.h"

#include <stdexcept>
#include <unordered_map>

namespace {

// The settings to set, each name once with its last value, in the order the
// names first appear; <Name/> asks for nothing and is left out.
std::vector<const TProfileSetting*> LastOfEachName(const std::vector<TProfileSetting>& settings)
{
    std::vector<const TProfileSetting*> chosen;
    std::unordered_map<std::string_view, std::size_t> at;
    for (const auto& setting : settings) {
        auto [found, fresh] = at.emplace(setting.Name, chosen.size());
        if (fresh)
            chosen.push_back(&setting);
        else if (setting.Value)
            chosen[found->second] = &setting;
    }
    return chosen;
}

std::string Labels(const TSipuraEnum& options)
{
    std::string labels;
    for (const auto& item : options.Items)
        labels += (labels.empty() ? "\"" : ", \"") + item.Label + "\"";
    return labels;
}

} // namespace

TNamedWrite PlanNamedWrite(const TSipuraValues& adapter, const TPageDetails& page,
                           const std::vector<TProfileSetting>& settings)
{
    const TFieldsByName byName(page, adapter);
    TNamedWrite plan;
    plan.Fields = adapter;
    std::string refused;
    for (const TProfileSetting* setting : LastOfEachName(settings)) {
        const auto* found = byName.Find(setting->Name);
        if (!found) {
            plan.Lacking.push_back(setting->Name);
            continue;
        }
        if (!setting->Value)
            continue;
        TSipuraProperty& field = plan.Fields[found->Field];
        std::string value = *setting->Value;
        if (field.Options) {
            const TSipuraOption* option = OptionLabelled(*field.Options, value);
            if (!option) {
                refused += (refused.empty() ? "" : "; ") + setting->Name + ": \"" + value
                    + "\" is not one of its choices (" + Labels(*field.Options) + ")";
                continue;
            }
            value = option->Label;
        }
        // Asterisks in place of a masked value leave it as it is.
        const bool masked = found->Masked || IsMaskedValue(field.Value);
        if (masked ? IsMaskedValue(value) : field.Value == value) {
            plan.AlreadySet.push_back(setting->Name);
            continue;
        }
        plan.Changes.push_back({setting->Name, found->Field, masked ? std::string() : field.Value, value, masked});
        field.Value = std::move(value);
    }
    if (!refused.empty())
        throw std::runtime_error(refused);
    return plan;
}

TNamedCheck CheckNamedWrite(const TNamedWrite& plan, const TSipuraValues& readBack, const TNameSet& masked)
{
    // What the page read back holds of each written field that differs.
    std::unordered_map<std::size_t, std::string> differs;
    const TFieldComparison compared = CompareFields(readBack, plan.Fields, masked);
    for (const TCompareRow& row : CheckWrite(compared).DidNotTake)
        differs.emplace(row.RightIndex, row.Left);
    // A field the page read back lacks, or now shows masked, did not take
    // as far as anyone can tell.
    for (const TCompareRow& row : compared.Rows)
        if (row.RightIndex != TCompareRow::NoIndex && (row.LeftIndex == TCompareRow::NoIndex || row.Masked))
            differs.emplace(row.RightIndex, std::string());

    TNamedCheck check;
    for (const auto& change : plan.Changes) {
        if (change.Masked)
            continue;
        ++check.Checked;
        if (auto found = differs.find(change.Field); found != differs.end()) {
            check.DidNotTake.push_back(change);
            check.DidNotTake.back().Before = found->second;
        }
    }
    return check;
}
