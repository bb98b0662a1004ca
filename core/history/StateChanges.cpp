/*
 * Turns an entry's stored states into setting-by-setting changes. EntryChanges pairs each state,
 * newest first, with the next older one. SettingChanges compares the two texts field by field,
 * takes captions from a kept page and drops the values of secret fields. SettingChangeText renders
 * one change as a line.
 */
#include "history/StateChanges.h"

#include "compare/ChangedSettings.h"
#include "compare/PageDetails.h"
#include "config/Sipura.h"
#include "files/FileReplace.h"
#include "store/KeptPages.h"

#include <algorithm>

namespace {

TSipuraValues FieldsOf(std::string_view text)
{
    TSipura sipura;
    sipura.LoadFromText(std::string(text));
    return std::move(sipura.Values);
}

bool SaysSecret(std::string_view text)
{
    // Only ASCII letters are lowered, so "Admin_Passwd" matches through "passwd".
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos
           || lower.find("secret") != std::string::npos;
}

std::optional<TPageDetails> DetailsOf(const std::optional<std::string>& page)
{
    if (!page)
        return std::nullopt;
    return ReadPageDetails(*page);
}

// The page kept with a state, where one is and can be read.
std::optional<std::string> PageOf(const TKeptPages& pages, const std::string& entryFile, const std::string& version)
{
    try {
        // An empty version means the current state. An unreadable page counts as none, so the
        // change simply gets no captions.
        return version.empty() ? pages.Current(entryFile) : pages.OfVersion(entryFile, version);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::vector<TChangedValue> SettingChanges(std::string_view before, std::string_view after,
                                           const std::optional<std::string>& page,
                                           const std::optional<std::string>& beforePage)
{
    const auto details = DetailsOf(page);
    const auto beforeDetails = DetailsOf(beforePage);
    TNameSet masked;
    // Names masked on either page count, so a field masked only on the older page stays secret.
    for (const auto* side : {&details, &beforeDetails})
        if (*side)
            masked.merge((*side)->MaskedNames());
    // Masked fields are compared too: a password that changed is told as
    // changed, its values never.
    TFieldComparison comparison = CompareFields(FieldsOf(before), FieldsOf(after));
    if (details)
        AddCaptions(comparison, *details);
    else if (beforeDetails)
        AddCaptions(comparison, *beforeDetails);

    std::vector<TChangedValue> changes;
    for (auto& row : comparison.Rows) {
        if (row.State == TCompareState::Same)
            continue;
        TChangedValue& change = changes.emplace_back();
        change.Name = std::move(row.Name);
        change.Caption = std::move(row.Caption);
        change.State = row.State;
        // For a secret field, Old and New stay empty, so its values never leave the comparison.
        change.Secret = masked.contains(change.Name) || SaysSecret(change.Name) || SaysSecret(change.Caption);
        if (!change.Secret) {
            change.Old = std::move(row.Left);
            change.New = std::move(row.Right);
        }
    }
    return changes;
}

std::string SettingChangeText(const TChangedValue& change)
{
    // An empty caption, or one equal to the name, gives the bare name.
    std::string text = change.Caption.empty() || change.Caption == change.Name
                           ? change.Name
                           : change.Caption + " (" + change.Name + ")";
    if (change.Secret)
        return text + ": changed";
    const auto side = [&](bool present, const std::string& value) {
        return present ? "\"" + value + "\"" : std::string("(none)");
    };
    // OnlyRight means the setting was absent before and OnlyLeft that it is absent after. For
    // example, a removed setting whose old value was 5 reads as "\"5\"" followed by "(none)".
    return text + ": " + side(change.State != TCompareState::OnlyRight, change.Old) + " \xE2\x86\x92 "
           + side(change.State != TCompareState::OnlyLeft, change.New);
}

std::vector<TEntryChange> EntryChanges(const std::string& folder, const std::string& entryFile,
                                       std::chrono::sys_seconds since)
{
    const TEntryVersions store(folder);
    const TKeptPages pages(folder);
    const std::vector<TEntryState> states = store.States(entryFile);
    std::vector<TEntryChange> changes;
    // States come newest first, so the loop stops at the first state older than since, since every
    // state after it is older too.
    for (std::size_t i = 0; i < states.size() && states[i].Since >= since; ++i) {
        const TEntryState& state = states[i];
        // A deletion is no state of its own: the newest version of a
        // deleted entry is what it held, already told.
        TEntryChange change;
        change.EntryFile = entryFile;
        change.State = state;
        const std::string after = ReadWholeFile(state.Path);
        // The oldest state has nothing before it and is told as new, with no settings.
        if (i + 1 == states.size()) {
            change.New = true;
            changes.push_back(std::move(change));
            continue;
        }
        const TEntryState& earlier = states[i + 1];
        change.Before = earlier.Version;
        const std::string before = ReadWholeFile(earlier.Path);
        // An empty earlier text is told as a new entry, not as every setting being added.
        if (before.empty()) {
            change.New = true;
            changes.push_back(std::move(change));
            continue;
        }
        if (CountChangedSettings(before, after) == 0)
            continue;
        // One page names the settings; the one before only where the state
        // has none.
        auto page = PageOf(pages, entryFile, state.Version);
        change.Settings = SettingChanges(before, after, page,
                                         page ? std::nullopt : PageOf(pages, entryFile, earlier.Version));
        changes.push_back(std::move(change));
    }
    return changes;
}
