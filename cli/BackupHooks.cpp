/*
 * Reads the hook options into a TBackupHooks and runs them through a TBackupHookRun. Done is
 * called for each adapter result and hands an --on-change or --on-failure hook to a THookRunner
 * without waiting. End is called after the last Done: it waits for those hooks, then runs
 * --on-done itself with every changed entry's text on its input. The runner is made only when a
 * per-adapter hook is given, and Done reaches it only when the hook it chose is given. Hook
 * failures come back from End as messages.
 */
#include "BackupHooks.h"

#include "Arguments.h"
#include "ChangeReport.h"
#include "CliError.h"
#include "CommandWords.h"
#include "Entries.h"
#include "store/EntryVersions.h"

#include <stdexcept>

namespace {

std::optional<std::vector<std::string>> HookWords(const TArguments& arguments, const std::string& option)
{
    const auto text = arguments.Value(option);
    // An empty one (the service's default) runs nothing.
    if (!text || text->find_first_not_of(" \t\n") == std::string::npos)
        return std::nullopt;
    try {
        return SplitCommandWords(*text);
    } catch (const std::invalid_argument& e) {
        // A split error becomes a usage error that names the option, e.g. "--on-change CMD can't
        // be run: a ' is not closed".
        throw UsageError(option + " CMD can't be run: " + e.what());
    }
}

} // namespace

TBackupHooks BackupHooksOption(const TArguments& arguments)
{
    TBackupHooks hooks;
    hooks.OnChange = HookWords(arguments, "--on-change");
    hooks.OnFailure = HookWords(arguments, "--on-failure");
    hooks.OnDone = HookWords(arguments, "--on-done");
    hooks.Limit = std::chrono::seconds(arguments.Number("--hook-timeout", 60, 1, 86400));
    return hooks;
}

TBackupHookRun::TBackupHookRun(TBackupHooks hooks, std::string folder, unsigned parallel)
    : Hooks(std::move(hooks)), Folder(std::move(folder))
{
    if (Hooks.OnChange || Hooks.OnFailure)
        Runner = std::make_unique<THookRunner>(parallel, Hooks.Limit);
}

std::string TBackupHookRun::ChangeInput(const TFleetResult& result) const
{
    const std::string file = result.Adapter.Name + std::string(EntryExtension);
    TEntryChange change;
    change.EntryFile = file;
    change.Before = result.Before;
    change.Settings = result.Changes;
    // Reading the versions can fail; the hook then gets the change without its kept state rather
    // than no input at all.
    try {
        const auto states = TEntryVersions(Folder).States(file);
        if (!states.empty())
            change.State = states.front();
    } catch (const std::exception&) {
    }
    return ChangeText(change);
}

void TBackupHookRun::Done(const TFleetResult& result)
{
    // Ok, not new and Changed 3 picks --on-change; Ok false picks --on-failure; Ok with Changed 0,
    // or a new entry, picks nothing and returns below.
    const bool changed = result.Ok && !result.New && result.Changed > 0;
    const auto* words = changed ? &Hooks.OnChange : result.Ok ? nullptr : &Hooks.OnFailure;
    if (!words || !*words)
        return;
    THook hook;
    hook.Option = changed ? "--on-change" : "--on-failure";
    hook.Words = **words;
    hook.About = result.Adapter.Name;
    hook.Environment = {
        {"DOVRANI_EVENT", changed ? "change" : "failure"},
        {"DOVRANI_NAME", result.Adapter.Name},
        {"DOVRANI_ADDRESS", result.Adapter.Address},
        {"DOVRANI_MAC", result.Inventory.Mac},
        {"DOVRANI_ENTRY", EntryPath(Folder, result.Adapter.Name)},
    };
    if (changed) {
        hook.Environment.emplace_back("DOVRANI_BEFORE",
                                      result.Before.empty() ? "" : StateOperand(result.Adapter.Name, result.Before));
        hook.Environment.emplace_back("DOVRANI_CHANGED", std::to_string(result.Changed));
        hook.Input = ChangeInput(result);
    } else {
        hook.Environment.emplace_back("DOVRANI_ERROR", result.Error);
    }
    Runner->Start(std::move(hook));
}

std::vector<std::string> TBackupHookRun::End(const std::vector<TFleetResult>& results, const std::string& summary)
{
    std::vector<std::string> failures;
    // Finish comes first so every per-adapter hook has ended before --on-done starts, and their
    // failures lead the list.
    if (Runner)
        failures = Runner->Finish();
    if (!Hooks.OnDone)
        return failures;
    THook hook;
    hook.Option = "--on-done";
    hook.Words = *Hooks.OnDone;
    std::size_t changed = 0;
    for (const auto& result : results)
        if (result.Ok && !result.New && result.Changed > 0) {
            ++changed;
            hook.Input += ChangeInput(result);
        }
    hook.Environment = {{"DOVRANI_EVENT", "done"},
                        {"DOVRANI_SUMMARY", summary},
                        {"DOVRANI_CHANGED", std::to_string(changed)}};
    if (const std::string failed = RunHook(hook, Hooks.Limit); !failed.empty())
        failures.push_back("the --on-done hook failed: " + failed);
    return failures;
}
