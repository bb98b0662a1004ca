/*
 * Drives a firmware upgrade over a shared vector of TUpgradeAdapter records, and each step updates
 * one record in place by its index. ReadForUpgrade reads, keeps and plans each adapter, and
 * KeepProduct narrows the plan to one product. RunUpgradeWave then runs the step on the Planned
 * adapters, canaries alone before the rest, through RunUpgradeStep and RunChosen. The report
 * functions read only State, Reason and Changes, and each step sets Failed before its work, so an
 * early exit leaves Failed with a Reason.
 */
#include "fleet/FirmwareUpgrade.h"

#include "compare/PageDetails.h"
#include "compare/SettingNames.h"
#include "config/Sipura.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "device/PageSettings.h"
#include "fleet/AdapterReads.h"
#include "fleet/AdapterRestart.h"
#include "fleet/FleetRun.h"
#include "fleet/Inventory.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace {

// The setting whose No refuses an upgrade.
constexpr std::string_view UpgradeEnableName = "Upgrade_Enable";

// The settings of a page by setting name, masked ones left out.
std::vector<std::pair<std::string, std::string>> SettingsByName(const TPageDetails& details,
                                                                const TSipuraValues& values)
{
    // The pairs keep page order, which becomes the order FirmwareChanges reports in; masked
    // settings never enter, so they are never reported as changed.
    std::vector<std::pair<std::string, std::string>> settings;
    const TFieldsByName byName(details, values);
    for (const auto& named : byName.InPageOrder())
        if (!named.Masked)
            settings.emplace_back(named.Name, values[named.Field].Value);
    return settings;
}

// What the firmware changed: the settings after in their page order, then
// those dropped in the page order before.
std::vector<TFirmwareSettingChange> FirmwareChanges(const std::vector<std::pair<std::string, std::string>>& before,
                                                    const std::vector<std::pair<std::string, std::string>>& after)
{
    // The views key into the names held by `before` and `after`, which outlive both maps; for a
    // name listed twice the first value wins, because emplace doesn't overwrite.
    std::unordered_map<std::string_view, const std::string*> was, is;
    for (const auto& [name, value] : before)
        was.emplace(name, &value);
    for (const auto& [name, value] : after)
        is.emplace(name, &value);
    std::vector<TFirmwareSettingChange> changes;
    // Before {A=1, B=2} and after {A=1, C=3} give C added (no Before), then B dropped (no After);
    // A is equal on both sides, so it is not listed.
    for (const auto& [name, value] : after) {
        const auto old = was.find(name);
        if (old == was.end())
            changes.push_back({name, std::nullopt, value});
        else if (*old->second != value)
            changes.push_back({name, *old->second, value});
    }
    for (const auto& [name, value] : before)
        if (is.count(name) == 0)
            changes.push_back({name, value, std::nullopt});
    return changes;
}

std::string ChangeText(const TFirmwareSettingChange& change)
{
    // An added setting shows its new value, a dropped one shows none and a changed one shows both,
    // each quoted; every name and value goes through Printable.
    if (!change.Before)
        return Printable(change.Name) + " added (\"" + Printable(*change.After) + "\")";
    if (!change.After)
        return Printable(change.Name) + " dropped";
    return Printable(change.Name) + ": \"" + Printable(*change.Before) + "\" -> \"" + Printable(*change.After) + "\"";
}

// Keeps the state an adapter came back with after its upgrade as its entry
// (the state before becomes the newest version).
void KeepUpgradedState(TSipura& page, const std::string& folder, const TAdapterLine& adapter)
{
    // Kept with cause Upgrade, while the read before the upgrade kept with cause Backup, so the
    // two states can be told apart.
    KeepAsEntry(page, folder, adapter.Name, TStateSource::Now(TKeptCause::Upgrade, adapter.Address));
}

} // namespace

void ReadForUpgrade(TDeviceHttp& http, TUpgradeAdapter& adapter, const std::string& folder,
                    const std::string& version, const TApplyFailureText& failure)
{
    // Failed until the end is reached: a throw from the read, the inventory or the keep leaves it
    // Failed with the handler's Reason.
    adapter.State = TUpgradeState::Failed;
    try {
        TSipura config;
        ReadPageSettings(config, http.Fetch(adapter.Adapter.Address, adapter.PagePath));
        const TAdapterInventory inventory = ReadInventory(config.Data);
        adapter.Product = inventory.Product;
        adapter.Software = inventory.Software;
        const TPageDetails details = ReadPageDetails(config);
        adapter.SettingsBefore = SettingsByName(details, config.Values);
        std::string upgradeEnable;
        const TFieldsByName byName(details, config.Values);
        if (const auto* named = byName.Find(UpgradeEnableName))
            upgradeEnable = config.Values[named->Field].Value;
        // The state is kept before the plan is made, so adapters found AlreadyAt or Skipped are
        // backed up as well.
        KeepAsEntry(config, folder, adapter.Adapter.Name, TStateSource::Now(TKeptCause::Backup, adapter.Adapter.Address));
        // The version is checked first, by exact text, so an adapter already at it is AlreadyAt
        // even with upgrades off. A page without Upgrade_Enable leaves the value empty, which is
        // not No, so the adapter is Planned.
        if (adapter.Software == version) {
            adapter.State = TUpgradeState::AlreadyAt;
        } else if (SameText(upgradeEnable, "no")) {
            adapter.State = TUpgradeState::Skipped;
            adapter.Reason = "Upgrade Enable is " + Printable(upgradeEnable);
        } else {
            adapter.State = TUpgradeState::Planned;
        }
    } catch (const DeviceError& e) {
        adapter.Reason = failure("Unable to get configuration from Sipura", e);
    } catch (const std::exception& e) {
        adapter.Reason = Printable(e.what());
    }
}

std::vector<std::string> ProductsOf(const std::vector<TUpgradeAdapter>& work)
{
    // Adapters that are NotAsked or Failed are left out. Duplicates are found by exact text, so
    // two spellings that differ only in letter case are both listed.
    std::vector<std::string> products;
    for (const auto& adapter : work)
        if (adapter.State != TUpgradeState::NotAsked && adapter.State != TUpgradeState::Failed
            && std::find(products.begin(), products.end(), adapter.Product) == products.end())
            products.push_back(adapter.Product);
    return products;
}

void KeepProduct(std::vector<TUpgradeAdapter>& work, const std::string& product)
{
    // Unread and failed adapters stay as they are; an AlreadyAt or Planned adapter of another
    // product becomes Skipped, including one whose page named no product.
    for (auto& adapter : work) {
        if (adapter.State == TUpgradeState::NotAsked || adapter.State == TUpgradeState::Failed
            || SameText(adapter.Product, product))
            continue;
        adapter.State = TUpgradeState::Skipped;
        adapter.Reason = adapter.Product.empty() ? "its page names no product"
                                                 : "a " + Printable(adapter.Product) + ", not a " + Printable(product);
    }
}

void UpgradeAdapter(TDeviceHttp& http, TUpgradeAdapter& adapter, const std::string& folder,
                    const std::string& upgradePath, const std::string& version, std::chrono::seconds wait,
                    const TApplyFailureText& failure, std::chrono::milliseconds pause)
{
    adapter.State = TUpgradeState::Failed;
    const auto asked = std::chrono::steady_clock::now();
    try {
        // The answer is not looked at: only a DeviceError counts as the adapter refusing.
        http.Fetch(adapter.Adapter.Address, upgradePath);
    } catch (const DeviceError& e) {
        adapter.Reason = "refused: " + failure("The adapter did not take the upgrade", e);
        return;
    }
    std::string lastSoftware;
    try {
        // Polls until `asked + wait`, and the callback returns true once the page shows `version`.
        // Another version seen before the adapter went away means it hasn't restarted yet, so
        // polling goes on; seen after, the throw ends the wait as a failure.
        std::optional<TSipura> page = WaitForRestart(
            http, adapter.Adapter.Address, adapter.PagePath, asked + wait,
            [&](TSipura& page, bool wentAway) {
                lastSoftware = ReadInventory(page.Data).Software;
                if (lastSoftware == version)
                    return true;
                // Back from its restart with another version: the image was
                // not taken after all.
                if (wentAway)
                    throw std::runtime_error("came back with version " + Printable(lastSoftware) + ", not "
                                             + Printable(version));
                return false;
            },
            pause);
        if (!page) {
            // With wait 300 and version B this reads "not back with B within 300 s", plus "(it
            // shows A)" when some page was read.
            adapter.Reason = "not back with " + Printable(version) + " within " + std::to_string(wait.count()) + " s";
            if (!lastSoftware.empty())
                adapter.Reason += " (it shows " + Printable(lastSoftware) + ")";
            return;
        }
        const TPageDetails details = ReadPageDetails(*page);
        // Compared with the settings read before the upgrade, with masked ones left out on both
        // sides.
        adapter.Changes = FirmwareChanges(adapter.SettingsBefore, SettingsByName(details, page->Values));
        // A throw from the keep leaves the adapter Failed, though its firmware did change.
        KeepUpgradedState(*page, folder, adapter.Adapter);
        adapter.State = TUpgradeState::Upgraded;
        adapter.Reason.clear();
    } catch (const DeviceError& e) {
        adapter.Reason = failure("Upgraded, but the adapter's configuration could not be read", e);
    } catch (const std::exception& e) {
        adapter.Reason = Printable(e.what());
    }
}

void RunUpgradeStep(std::vector<TUpgradeAdapter>& work, const std::vector<std::size_t>& chosen, unsigned jobs,
                    const TUpgradeStep& step, const std::function<void(std::size_t index)>& started,
                    const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked)
{
    // The lines are built parallel to `chosen`, so RunChosen can map each line back to its index
    // in `work` by name.
    std::vector<TAdapterLine> adapters;
    for (std::size_t i : chosen)
        adapters.push_back(work[i].Adapter);
    RunChosen(
        std::move(adapters), chosen, jobs,
        [&](TDeviceHttp& http, std::size_t i) {
            TUpgradeAdapter& adapter = work[i];
            step(http, adapter);
            TFleetResult result;
            // Any state but Failed counts as success, and Reason goes along as the error text.
            result.Ok = adapter.State != TUpgradeState::Failed;
            result.Error = adapter.Reason;
            return result;
        },
        started, done, stopAsked);
}

bool RunUpgradeWave(std::vector<TUpgradeAdapter>& work, std::size_t canaries, unsigned jobs,
                    const TUpgradeStep& step, const std::function<void(std::size_t index)>& started,
                    const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked)
{
    const std::vector<std::size_t> planned = AdaptersToUpgrade(work);
    // Canaries beyond the plan are clamped: 3 canaries with 2 planned run 2 and leave nothing for
    // the parallel part.
    const std::size_t first = std::min(canaries, planned.size());
    std::string failedCanary;
    // The canaries one after another: a failed one starts no other.
    for (std::size_t i = 0; i < first && failedCanary.empty(); ++i) {
        RunUpgradeStep(work, {planned[i]}, 1, step, started, done, stopAsked);
        if (work[planned[i]].State == TUpgradeState::Failed)
            failedCanary = work[planned[i]].Adapter.Name;
    }
    // The remaining indexes are copied from `first` on; with a failed canary, none of them start.
    if (failedCanary.empty())
        RunUpgradeStep(work, {planned.begin() + static_cast<std::ptrdiff_t>(first), planned.end()}, jobs, step,
                       started, done, stopAsked);
    // Whatever is still Planned was never started, because of a stop or a failed canary, and it
    // gets the reason that UpgradeResultText shows.
    for (std::size_t index : planned)
        if (work[index].State == TUpgradeState::Planned)
            work[index].Reason = failedCanary.empty() ? "stopped before it was upgraded"
                                                      : "not upgraded: canary " + Printable(failedCanary) + " failed";
    return !failedCanary.empty();
}

std::vector<std::size_t> AdaptersToUpgrade(const std::vector<TUpgradeAdapter>& work)
{
    std::vector<std::size_t> planned;
    for (std::size_t i = 0; i < work.size(); ++i)
        if (work[i].State == TUpgradeState::Planned)
            planned.push_back(i);
    return planned;
}

std::string UpgradePlanText(const TUpgradeAdapter& adapter, const std::string& version)
{
    if (adapter.State == TUpgradeState::Planned)
        return Printable(adapter.Software.empty() ? "(no version shown)" : adapter.Software) + " -> "
               + Printable(version);
    return UpgradeResultText(adapter, version);
}

std::string UpgradeResultText(const TUpgradeAdapter& adapter, const std::string& version)
{
    switch (adapter.State) {
    case TUpgradeState::NotAsked: return "not asked";
    // Planned after a run means not started; its Reason comes from RunUpgradeWave, else it reads
    // "not upgraded".
    case TUpgradeState::Planned: return "skipped: " + (adapter.Reason.empty() ? "not upgraded" : adapter.Reason);
    case TUpgradeState::AlreadyAt: return "already at " + Printable(version);
    case TUpgradeState::Skipped: return "skipped: " + adapter.Reason;
    case TUpgradeState::Failed: return "FAILED: " + adapter.Reason;
    case TUpgradeState::Upgraded: break;
    }
    // For Software 1.0, version 2.0 and two changes: upgraded from 1.0 to 2.0; 2 settings changed
    // by the firmware: X: "a" -> "b", Y dropped.
    std::string text = "upgraded from " + Printable(adapter.Software) + " to " + Printable(version);
    if (adapter.Changes.empty())
        return text;
    text += "; " + Counted(adapter.Changes.size(), "setting") + " changed by the firmware: ";
    for (std::size_t i = 0; i < adapter.Changes.size(); ++i)
        text += (i == 0 ? "" : ", ") + ChangeText(adapter.Changes[i]);
    return text;
}

TUpgradeCounts CountUpgrade(const std::vector<TUpgradeAdapter>& work)
{
    // Total counts every record, and NotAsked and Planned both count as NotUpgraded, so AllDone
    // holds only when every adapter ended Upgraded, AlreadyAt or Skipped.
    TUpgradeCounts counts;
    counts.Total = work.size();
    for (const auto& adapter : work) {
        switch (adapter.State) {
        case TUpgradeState::Upgraded: ++counts.Upgraded; break;
        case TUpgradeState::AlreadyAt: ++counts.AlreadyAt; break;
        case TUpgradeState::Skipped: ++counts.Skipped; break;
        case TUpgradeState::Failed: ++counts.Failed; break;
        case TUpgradeState::NotAsked:
        case TUpgradeState::Planned: ++counts.NotUpgraded; break;
        }
    }
    return counts;
}

std::string UpgradeSummary(const TUpgradeCounts& counts, const std::string& version, bool stopped)
{
    std::string summary = (stopped ? "Stopped: upgraded " : "Upgraded ") + std::to_string(counts.Upgraded) + " of "
                          + Counted(counts.Total, "adapter") + " to " + Printable(version) + "; "
                          + std::to_string(counts.AlreadyAt) + " already at it; " + std::to_string(counts.Skipped)
                          + " skipped; " + std::to_string(counts.Failed) + " failed";
    if (counts.NotUpgraded > 0)
        summary += "; " + std::to_string(counts.NotUpgraded) + " not upgraded";
    return summary;
}
