// Firmware upgrades on many adapters of a folder's list, for the command
// line's `upgrade` and the window's Upgrade Firmware alike. Each adapter is
// read and kept as its entry first (its state before the upgrade is kept),
// and planned: already at the version, skipped (its "Upgrade Enable" is No,
// or it is of another product) or to upgrade. After one question the
// adapters to upgrade are asked to fetch the image, a few canaries alone
// first, then a few at a time; each is waited for until it answers with the
// new version, its settings compared with those kept before, and its new
// state kept as its entry.
#pragma once

#include "fleet/AdapterList.h"
#include "fleet/ProfileApply.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TDeviceHttp;

enum class TUpgradeState {
    NotAsked,   // not read yet
    Planned,    // read and kept: to be upgraded (or not started: see Reason)
    AlreadyAt,  // runs the version already
    Skipped,    // not to be upgraded: see Reason
    Upgraded,
    Failed,     // the read, the upgrade or the wait failed: see Reason
};

// A setting the new firmware changed, added (no Before) or dropped (no
// After), by setting name.
struct TFirmwareSettingChange {
    std::string Name;
    std::optional<std::string> Before, After;
};

struct TUpgradeAdapter {
    TAdapterLine Adapter;
    std::string PagePath;  // where its page is read: its own, else the default
    TUpgradeState State = TUpgradeState::NotAsked;
    std::string Product;   // what its page showed when read
    std::string Software;  // the version it ran when read
    std::string Reason;    // why it was skipped, failed or not started; printable
    std::vector<TFirmwareSettingChange> Changes;  // once upgraded
    // Its settings when read, by setting name (masked ones left out): what
    // the firmware's changes are found against.
    std::vector<std::pair<std::string, std::string>> SettingsBefore;
};


// Reads the adapter, keeps what it holds as its entry of `folder` and
// plans it: AlreadyAt when it runs `version`, Skipped when its "Upgrade
// Enable" setting (by setting name) is No, else Planned; Failed when it
// can't be read or kept.
void ReadForUpgrade(TDeviceHttp& http, TUpgradeAdapter& adapter, const std::string& folder,
                    const std::string& version, const TApplyFailureText& failure);

// The products of the adapters read, each once, in list order.
std::vector<std::string> ProductsOf(const std::vector<TUpgradeAdapter>& work);

// The adapters read whose product is not `product` (ASCII letter case
// ignored) become Skipped: an image of one model is never sent to another.
void KeepProduct(std::vector<TUpgradeAdapter>& work, const std::string& product);

// Upgrades a Planned adapter: one GET of `upgradePath` (UpgradePath's),
// then its page is read until it shows software `version` or `wait`
// passes; its settings are compared with those it had when read, and its
// new state kept as its entry. Upgraded or Failed (not taken, not back
// within the wait, back with another version, not kept).
void UpgradeAdapter(TDeviceHttp& http, TUpgradeAdapter& adapter, const std::string& folder,
                    const std::string& upgradePath, const std::string& version, std::chrono::seconds wait,
                    const TApplyFailureText& failure, std::chrono::milliseconds pause = std::chrono::milliseconds(500));

// Runs `step` on the Planned adapters of `work` in list order: the first
// `canaries` one after another, then, unless one of them failed, the rest
// `jobs` at once. `started` and `done` are told the index of each adapter
// as it starts and ends (on the worker's thread); `stopAsked` is asked
// before each adapter is started. Those not started keep Planned with the
// reason. Returns whether a canary failed.
using TUpgradeStep = std::function<void(TDeviceHttp& http, TUpgradeAdapter& adapter)>;
bool RunUpgradeWave(std::vector<TUpgradeAdapter>& work, std::size_t canaries, unsigned jobs,
                    const TUpgradeStep& step, const std::function<void(std::size_t index)>& started,
                    const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked);

// Runs `step` on the adapters `chosen` (indexes into `work`) at most `jobs`
// at once, as RunUpgradeWave runs each part.
void RunUpgradeStep(std::vector<TUpgradeAdapter>& work, const std::vector<std::size_t>& chosen, unsigned jobs,
                    const TUpgradeStep& step, const std::function<void(std::size_t index)>& started,
                    const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked);

// The indexes of the Planned adapters.
std::vector<std::size_t> AdaptersToUpgrade(const std::vector<TUpgradeAdapter>& work);

// What is said of an adapter after "NAME: ": in the plan "A -> B", then
// "upgraded from A to B" (with "; N settings changed by the firmware: ..."),
// "already at B", "skipped: ...", "FAILED: ...", "not asked".
std::string UpgradePlanText(const TUpgradeAdapter& adapter, const std::string& version);
std::string UpgradeResultText(const TUpgradeAdapter& adapter, const std::string& version);

struct TUpgradeCounts {
    std::size_t Total = 0;
    std::size_t Upgraded = 0;
    std::size_t AlreadyAt = 0;
    std::size_t Skipped = 0;
    std::size_t Failed = 0;
    std::size_t NotUpgraded = 0;  // planned but not started, or never read
    bool AllDone() const { return Failed == 0 && NotUpgraded == 0; }
};
TUpgradeCounts CountUpgrade(const std::vector<TUpgradeAdapter>& work);

// "Upgraded K of N adapters to B; A already at B; S skipped; F failed"
// (+ "; X not upgraded"), beginning "Stopped: upgraded" after a stop.
std::string UpgradeSummary(const TUpgradeCounts& counts, const std::string& version, bool stopped);
