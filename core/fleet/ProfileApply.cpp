/*
 * Carries out the two apply steps on one adapter at a time and the bookkeeping around them.
 * ReadForApply fetches the page, keeps it as the entry and stores a plan and a state in the
 * TApplyAdapter. WriteForApply needs that plan, since it dereferences it, and replaces it with one
 * made from a fresh read before posting, reading back and checking. RunApplyStep fits either step
 * to RunChosen by turning the adapter's State and Line into a TFleetResult, and CountApply and
 * ApplySummary then tally the states.
 */
#include "fleet/ProfileApply.h"

#include "compare/PageDetails.h"
#include "compare/SettingNames.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "device/PostTarget.h"
#include "files/FileReplace.h"
#include "fleet/AdapterReads.h"
#include "fleet/FleetRun.h"
#include "store/EntryVersions.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::string Who(const TApplyAdapter& adapter)
{
    return Printable(adapter.Adapter.Name) + ": ";
}

// The adapter's page once it gives one with settings again; the last
// reason it gave none when the time runs out or a stop is asked.
TSipura ReadBack(TDeviceHttp& http, const TApplyAdapter& adapter, std::chrono::seconds limit,
                 const std::function<bool()>& stopAsked)
{
    // The read-back ways record their latest failure here; it is rethrown only when no page came,
    // so the caller sees the adapter's own reason rather than the general one.
    std::exception_ptr lastFailure;
    std::optional<TSipura> page =
        ReadBackPage(std::chrono::steady_clock::now() + limit,
                     SleepingReadBackWays(http, adapter.Adapter.Address, adapter.PagePath, lastFailure, stopAsked));
    if (page)
        return std::move(*page);
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    // No page and no recorded failure: the general no-settings reason is thrown instead.
    throw DeviceError(NoSettingsReason);
}

std::string EntryFile(const std::string& name)
{
    return name + std::string(EntryExtension);
}

// What entry `name` of `folder` holds; empty when there is no such file.
std::string EntryContent(const std::string& folder, const std::string& name)
{
    // Any failure to read, not only a missing file, gives empty content, which WriteForApply
    // treats as differing from what it just read.
    try {
        return ReadWholeFile(TEntryVersions(folder).EntryPath(EntryFile(name)));
    } catch (const std::exception&) {
        return {};
    }
}

// "NAME@VERSION" of a version holding `content`: the entry's newest when it
// does (as a replace keeps it), else one kept of it now.
std::string VersionHolding(const std::string& folder, const std::string& name, const std::string& content)
{
    TEntryVersions store(folder);
    const auto versions = store.List(EntryFile(name));
    // Reuses the newest version when it already holds `content`, which is the usual case after
    // KeepAsEntry has replaced the entry; otherwise keeps `content` as a new version and takes
    // that name.
    std::string version = !versions.empty() && store.Read(EntryFile(name), versions.front().Name) == content
                              ? versions.front().Name
                              : store.Keep(EntryFile(name), content).Name;
    // Drops the entry extension from the version's file name to form "NAME@VERSION"; std::min
    // keeps the resize from underflowing when the name is shorter than the extension.
    version.resize(version.size() - std::min(version.size(), EntryExtension.size()));
    return name + "@" + version;
}

// The nearest names the page has to each setting it lacks.
std::vector<TNearNames> NearLacking(const TNamedWrite& plan, const TPageDetails& details,
                                    const TSipuraValues& values)
{
    std::vector<TNearNames> near;
    // Nothing lacking: the name index of the page is not built at all.
    if (plan.Lacking.empty())
        return near;
    const TFieldsByName byName(details, values);
    std::vector<std::string_view> offered;
    // The views point into names held by `byName`, which lives until NearestNames has run for
    // every lacking name.
    for (const auto& named : byName.InPageOrder())
        offered.push_back(named.Name);
    for (const auto& name : plan.Lacking)
        near.push_back(NearestNames(name, offered));
    return near;
}

// The settings whose values differ between the fields a preview planned
// (`before`) and those planned anew from a later read (`now`, of the page
// `details`), by setting name where the page gives one. The profile's own
// settings hold the same values in both and are never among them.
std::vector<std::string> ChangedSince(const TNamedWrite& before, const TNamedWrite& now, const TPageDetails& details)
{
    std::vector<const TCompareRow*> differ;
    // Each row that is not Same marks a field whose value moved between the preview's plan and the
    // new one; pointers into `compared` stay valid while it lives below.
    const TFieldComparison compared = CompareFields(before.Fields, now.Fields, details.MaskedNames());
    for (const TCompareRow& row : compared.Rows)
        if (row.State != TCompareState::Same)
            differ.push_back(&row);
    std::vector<std::string> changed;
    if (differ.empty())
        return changed;
    std::unordered_map<std::size_t, std::string> names;
    const TFieldsByName byName(details, now.Fields);
    for (const auto& named : byName.InPageOrder())
        names.emplace(named.Field, named.Name);
    for (const TCompareRow* row : differ) {
        // RightIndex is the row's field in `now.Fields`; the page's setting name is used where the
        // page names that field, else the row's own name.
        const auto named = names.find(row->RightIndex);
        changed.push_back(named != names.end() ? named->second : row->Name);
    }
    return changed;
}

// "; also changed since the preview: A, B" (the first ten, and how many more).
std::string AlsoChangedText(const std::vector<std::string>& changed)
{
    if (changed.empty())
        return {};
    // With 13 changed settings the text lists the first ten, then " and 3 more".
    constexpr std::size_t Shown = 10;
    std::string text = "; also changed since the preview: ";
    for (std::size_t i = 0; i < changed.size() && i < Shown; ++i)
        text += (i == 0 ? "" : ", ") + Printable(changed[i]);
    if (changed.size() > Shown)
        text += " and " + std::to_string(changed.size() - Shown) + " more";
    return text;
}

// "changed 2 settings", "changed 1 setting; 1 setting set, not checked
// (masked)": what was written and checked.
std::string ChangedLine(const TNamedWrite& plan, const TNamedCheck& check)
{
    // Changes that were not checked count as masked: with 3 changes and 2 checked the line is
    // "changed 2 settings; 1 setting set, not checked (masked)"; with none checked only the masked
    // part is given.
    const std::size_t masked = plan.Changes.size() - check.Checked;
    if (masked == 0)
        return "changed " + Counted(check.Checked, "setting");
    const std::string set = Counted(masked, "setting") + " set, not checked (masked)";
    return check.Checked == 0 ? set : "changed " + Counted(check.Checked, "setting") + "; " + set;
}

std::string DidNotTakeLine(const TNamedCheck& check)
{
    // One part per setting, such as `X is "a", not "b"`, joined by commas inside one pair of
    // parentheses.
    std::string line = Counted(check.DidNotTake.size(), "setting") + " did not take (";
    for (std::size_t i = 0; i < check.DidNotTake.size(); ++i) {
        const auto& setting = check.DidNotTake[i];
        line += (i == 0 ? "" : ", ") + Printable(setting.Name) + " is \"" + Printable(setting.Before) + "\", not \""
                + Printable(setting.After) + "\"";
    }
    return line + ")";
}

} // namespace

void ReadForApply(TDeviceHttp& http, TApplyAdapter& adapter, const std::string& folder,
                  const std::vector<TProfileSetting>& settings, const TApplyFailureText& failure)
{
    // Cleared first so that a failure part-way leaves no plan or near names from an earlier read,
    // and the state stays Failed unless the match completes.
    adapter.Plan.reset();
    adapter.NearLacking.clear();
    adapter.State = TApplyState::Failed;
    try {
        TSipura config;
        ReadPageSettings(config, http.Fetch(adapter.Adapter.Address, adapter.PagePath));
        const TPageDetails details = ReadPageDetails(config.Data);
        adapter.PostUrl = PostUrl(adapter.Adapter.Address, adapter.PagePath, config.Data);
        // Kept before matching, so the state before any change is in the store even when the match
        // then throws.
        KeepAsEntry(config, folder, adapter.Adapter.Name, TStateSource::Now(TKeptCause::Apply, adapter.Adapter.Address));
        adapter.Plan = PlanNamedWrite(config.Values, details, settings);
        adapter.NearLacking = NearLacking(*adapter.Plan, details, config.Values);
        adapter.State = adapter.Plan->Changes.empty() ? TApplyState::Unchanged : TApplyState::Planned;
        adapter.Line = adapter.Plan->Changes.empty() ? "unchanged" : "";
    } catch (const DeviceError& e) {
        adapter.Line = "failed: " + failure("Unable to get configuration from Sipura", e);
    } catch (const std::exception& e) {
        // A plan already made is dropped, so the preview shows only the failure line for this
        // adapter.
        adapter.Plan.reset();
        adapter.Line = "failed: " + Printable(e.what());
    }
}

void WriteForApply(TDeviceHttp& http, TApplyAdapter& adapter, const std::string& folder,
                   const std::vector<TProfileSetting>& settings, const TApplyFailureText& failure,
                   std::chrono::seconds readBackLimit, const std::function<bool()>& stopAsked)
{
    adapter.State = TApplyState::Failed;
    const std::string& name = adapter.Adapter.Name;
    // Names the stage under way for the failure line; it is null while planning, so an error there
    // is shown without a stage, and a DeviceError then falls back to the read's text.
    const char* step = "Unable to get configuration from Sipura";
    try {
        // Read again right before the write, and the write planned from
        // that read: what changed since the preview is posted as it is now.
        TSipura now;
        ReadPageSettings(now, http.Fetch(adapter.Adapter.Address, adapter.PagePath));
        const TPageDetails details = ReadPageDetails(now.Data);
        const std::string postUrl = PostUrl(adapter.Adapter.Address, adapter.PagePath, now.Data);
        step = nullptr;
        TNamedWrite plan = PlanNamedWrite(now.Values, details, settings);
        // Uses the preview's plan from ReadForApply; the profile's settings match in both plans,
        // so only other settings appear here.
        adapter.AlsoChanged = ChangedSince(*adapter.Plan, plan, details);
        const std::string also = AlsoChangedText(adapter.AlsoChanged);
        // The state before the write is the entry's before it is written.
        const std::string before = now.SaveToText();
        // An entry that already holds this read is not kept again.
        if (EntryContent(folder, name) != before) {
            step = "Read again, but not kept as the entry";
            KeepAsEntry(now, folder, name, TStateSource::Now(TKeptCause::Apply, adapter.Adapter.Address));
        }
        // The new plan replaces the preview's only once the read is kept; an earlier failure
        // leaves the preview's plan in place.
        adapter.Plan = std::move(plan);
        adapter.PostUrl = postUrl;
        if (adapter.Plan->Changes.empty()) {
            adapter.State = TApplyState::Unchanged;
            adapter.Line = "unchanged" + also;
            return;
        }

        step = "Unable to save configuration to Sipura";
        TSipura posted;
        // Every field of the plan is posted, not only the changed ones, so the adapter gets the
        // rest of its form exactly as it was just read.
        posted.Values = adapter.Plan->Fields;
        http.SendTo(adapter.Adapter.Address, adapter.PostUrl, posted.BuildPostData());
        step = "Written, but the adapter's configuration could not be read back";
        TSipura readBack = ReadBack(http, adapter, readBackLimit, stopAsked);
        const TNameSet masked = ReadPageDetails(readBack.Data).MaskedNames();
        step = "Written and read back, but not kept as the entry";
        // The read-back page is kept before checking, so the entry holds what the adapter now has
        // even when some changes did not take.
        KeepAsEntry(readBack, folder, name, TStateSource::Now(TKeptCause::ReadBack, adapter.Adapter.Address));
        const TNamedCheck check = CheckNamedWrite(*adapter.Plan, readBack.Values, masked);
        // After the keep above, the content before the write is normally the newest version, so
        // VersionHolding names it without keeping another.
        adapter.BeforeVersion = VersionHolding(folder, name, before);
        const std::string pointer = "; before: " + Printable(adapter.BeforeVersion);
        if (check.DidNotTake.empty()) {
            adapter.State = TApplyState::Changed;
            adapter.Line = ChangedLine(*adapter.Plan, check) + pointer + also;
        } else {
            adapter.State = TApplyState::DidNotTake;
            adapter.Line = DidNotTakeLine(check) + pointer + also;
        }
    } catch (const DeviceError& e) {
        adapter.Line = "failed: " + failure(step ? step : "Unable to get configuration from Sipura", e);
    } catch (const std::exception& e) {
        // Errors other than the exchange's are prefixed with the stage, when one is set.
        adapter.Line = "failed: " + (step ? std::string(step) + ": " : std::string()) + Printable(e.what());
    }
}

std::string ApplyPreviewLines(const TApplyAdapter& adapter, const std::vector<std::string>& namedOnce)
{
    // Without a plan the adapter failed or was not read, and only its line is shown.
    if (!adapter.Plan)
        return Who(adapter) + adapter.Line;
    std::string lines;
    for (const auto& change : adapter.Plan->Changes)
        lines += Who(adapter) + Printable(change.Name) + ": "
                 + (change.Masked ? "masked, will be set" : Printable(change.Before) + " -> " + Printable(change.After))
                 + "\n";
    for (const auto& name : adapter.Plan->AlreadySet)
        lines += Who(adapter) + Printable(name) + ": already as asked\n";
    // Names in `namedOnce` are left out because the preview reports them once for all adapters.
    for (const auto& name : adapter.Plan->Lacking)
        if (std::find(namedOnce.begin(), namedOnce.end(), name) == namedOnce.end())
            lines += Who(adapter) + Printable(name) + ": not on this adapter, skipped\n";
    // No changes, no names already set and none lacking; otherwise the last line's break is
    // dropped.
    if (lines.empty())
        return Who(adapter) + "nothing asked";
    lines.pop_back();
    return lines;
}

std::vector<std::size_t> AdaptersToWrite(const std::vector<TApplyAdapter>& work)
{
    std::vector<std::size_t> writes;
    for (std::size_t i = 0; i < work.size(); ++i)
        if (work[i].State == TApplyState::Planned)
            writes.push_back(i);
    return writes;
}

void RunApplyStep(std::vector<TApplyAdapter>& work, const std::vector<std::size_t>& chosen, unsigned jobs,
                  const TApplyStep& step, const std::function<void(std::size_t index)>& started,
                  const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked)
{
    // Built in the order of `chosen`, so RunChosen pairs each index with its own adapter.
    std::vector<TAdapterLine> adapters;
    for (std::size_t i : chosen)
        adapters.push_back(work[i].Adapter);
    RunChosen(
        std::move(adapters), chosen, jobs,
        [&](TDeviceHttp& http, std::size_t i) {
            TApplyAdapter& adapter = work[i];
            step(http, adapter);
            TFleetResult result;
            // Line goes into Error whatever the outcome; `started` and `done` are told only the
            // index and read the adapter from `work`.
            result.Ok = adapter.Ok();
            result.Error = adapter.Line;
            return result;
        },
        started, done, stopAsked);
}

TApplyCounts CountApply(const std::vector<TApplyAdapter>& work)
{
    TApplyCounts counts;
    counts.Total = work.size();
    for (const auto& adapter : work) {
        switch (adapter.State) {
        case TApplyState::Changed: ++counts.Changed; break;
        case TApplyState::Unchanged: ++counts.Unchanged; break;
        // Adapters never reached because of a stop count as not read.
        case TApplyState::NotAsked: ++counts.NotRead; break;
        case TApplyState::Planned: ++counts.Planned; break;
        case TApplyState::Failed:
        // A write that did not fully take counts as a failure, matching TApplyAdapter::Ok.
        case TApplyState::DidNotTake: ++counts.Failed; break;
        }
    }
    return counts;
}

std::string ApplySummary(const TApplyCounts& counts, bool stopped)
{
    std::string summary = (stopped ? "Stopped: changed " : "Changed ") + std::to_string(counts.Changed) + " of "
                          + Counted(counts.Total, "adapter") + "; " + std::to_string(counts.Unchanged)
                          + " unchanged; " + std::to_string(counts.Failed) + " failed";
    // With 5 adapters, 2 changed, 1 unchanged, 1 failed and 1 not read, the text is "Changed 2 of
    // 5 adapters; 1 unchanged; 1 failed; 1 not written".
    if (counts.NotWritten() > 0)
        summary += "; " + std::to_string(counts.NotWritten()) + " not written";
    return summary;
}
