// The hooks of a backup (--on-change, --on-failure, --on-done): read from
// the command line before any adapter is asked, started as each adapter's
// entry is kept, the last once every adapter and hook is done.
#pragma once

#include "Hooks.h"
#include "fleet/FleetRun.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TArguments;

// The hook options a backup takes, with a value.
inline const char* const HookOptions[] = {"--on-change", "--on-failure", "--on-done", "--hook-timeout"};

struct TBackupHooks {
    std::optional<std::vector<std::string>> OnChange, OnFailure, OnDone;
    std::chrono::seconds Limit{60};
    bool Any() const { return OnChange || OnFailure || OnDone; }
};

// The hooks the command line names (an empty CMD names none); a usage error
// for a CMD that can't be split into words and a --hook-timeout that is not 1 to 86400 seconds.
TBackupHooks BackupHooksOption(const TArguments& arguments);

class TBackupHookRun {
public:
    // Hooks for the entries of `folder`, at most `parallel` at once.
    TBackupHookRun(TBackupHooks hooks, std::string folder, unsigned parallel);

    // Starts the hook one adapter's result calls for, if any: --on-change
    // for an entry whose settings changed, --on-failure for a failure.
    // Called once the entry is kept; returns at once.
    void Done(const TFleetResult& result);

    // Waits for the hooks started, then runs --on-done with `summary` and
    // every change of `results`; returns every hook's failure.
    std::vector<std::string> End(const std::vector<TFleetResult>& results, const std::string& summary);

private:
    std::string ChangeInput(const TFleetResult& result) const;

    TBackupHooks Hooks;
    std::string Folder;
    std::unique_ptr<THookRunner> Runner;
};
