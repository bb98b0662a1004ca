/*
 * Sums up a profile preview over many adapters. Only adapters that have a Plan count as read; the
 * others are ignored by the missing-setting and skip checks. A setting counts as missing when
 * every read adapter's Lacking list holds it. Its suggestions are merged from each adapter's
 * NearLacking entry at the same index. The line and summary builders only format these results and
 * the caller's counts.
 */
#include "fleet/ApplyPreview.h"

#include "text/Counted.h"
#include "text/Printable.h"

#include <algorithm>

namespace {

// This is a linear search of the adapter's Lacking list; the caller must make sure Plan is set.
bool Lacks(const TApplyAdapter& adapter, const std::string& name)
{
    const auto& lacking = adapter.Plan->Lacking;
    return std::find(lacking.begin(), lacking.end(), name) != lacking.end();
}

} // namespace

std::vector<TMissingSetting> MissingSettings(const std::vector<TApplyAdapter>& work)
{
    // Adapters that were not read have no Plan and are left out, so they can neither make a
    // setting missing nor stop it from being missing.
    std::vector<const TApplyAdapter*> read;
    for (const auto& adapter : work)
        if (adapter.Plan)
            read.push_back(&adapter);
    std::vector<TMissingSetting> missing;
    if (read.empty())
        return missing;
    // A setting every adapter lacks is among the first one's.
    const auto& first = read.front()->Plan->Lacking;
    // The results follow the order of the first read adapter's Lacking list.
    for (const std::string& name : first) {
        if (!std::all_of(read.begin(), read.end(), [&](const TApplyAdapter* a) { return Lacks(*a, name); }))
            continue;
        std::vector<const TNearNames*> near;
        for (const TApplyAdapter* adapter : read) {
            const auto& lacking = adapter->Plan->Lacking;
            // NearLacking is matched to Lacking by index. An adapter whose NearLacking is shorter
            // than that index offers no suggestion for this name.
            const std::size_t at = static_cast<std::size_t>(std::find(lacking.begin(), lacking.end(), name) - lacking.begin());
            if (at < adapter->NearLacking.size())
                near.push_back(&adapter->NearLacking[at]);
        }
        missing.push_back({name, NearestOf(near)});
    }
    return missing;
}

std::vector<std::string> MissingNames(const std::vector<TMissingSetting>& missing)
{
    std::vector<std::string> names;
    for (const auto& setting : missing)
        names.push_back(setting.Name);
    return names;
}

std::string MissingSettingLine(const TMissingSetting& missing)
{
    std::string line = Printable(missing.Name) + ": no adapter has it";
    if (!missing.Nearest.Names.empty()) {
        std::vector<std::string> shown;
        for (const auto& name : missing.Nearest.Names)
            shown.push_back(Printable(name));
        // With one or more names near, the line ends with a question; with none, it stops at "no
        // adapter has it".
        line += "; did you mean " + OneOf(shown) + "?";
    }
    return line;
}

bool AnySkipped(const std::vector<TApplyAdapter>& work)
{
    // Only read adapters with a non-empty Lacking list count.
    return std::any_of(work.begin(), work.end(),
                       [](const TApplyAdapter& adapter) { return adapter.Plan && !adapter.Plan->Lacking.empty(); });
}

std::string ApplyPreviewSummary(const TApplyCounts& counts, bool stopped, std::size_t missing)
{
    // For example, Planned 2, Unchanged 1 and Failed 0 give "2 adapters to change; 1 unchanged; 0
    // failed".
    std::string summary = (stopped ? "Stopped: " : "") + Counted(counts.Planned, "adapter") + " to change; "
                          + std::to_string(counts.Unchanged) + " unchanged; " + std::to_string(counts.Failed)
                          + " failed";
    if (counts.NotRead > 0)
        summary += "; " + std::to_string(counts.NotRead) + " not read";
    // Any missing setting adds the warning that nothing will be written, whatever the other counts
    // are.
    if (missing > 0)
        summary += "; " + Counted(missing, "setting") + " no adapter has: nothing will be written";
    return summary;
}
