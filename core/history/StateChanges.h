// The changes of an entry's history: each state the entry took against the
// one before it, setting by setting, named by the captions of the kept
// page. A password's values are never carried: only that it changed.
#pragma once

#include "compare/FieldComparison.h"
#include "store/EntryVersions.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One setting that differs between two states.
struct TChangedValue {
    std::string Name;     // the setting's name as the entry file has it
    std::string Caption;  // from the kept page; empty where none names it
    std::string Old;      // the value before; empty for a secret or where it was not there
    std::string New;      // the value after; the same
    TCompareState State = TCompareState::Changed;  // Changed, OnlyLeft (gone), OnlyRight (new)
    bool Secret = false;  // a password: its values left out
};

// The settings that differ from `before` to `after` (entry texts), with
// the captions of `page` (the page `after` was read from, where known) and
// a password being any field that page, or `beforePage`, shows masked, or
// whose name or caption says "password", "passwd" or "secret". Throws as
// reading an entry does on a malformed text.
std::vector<TChangedValue> SettingChanges(std::string_view before, std::string_view after,
                                           const std::optional<std::string>& page,
                                           const std::optional<std::string>& beforePage = std::nullopt);

// `Caption (Name): "old" → "new"`, `Name: changed` for a secret, and
// "(none)" for a side without the setting. Bytes are as they are: the
// caller makes them printable.
std::string SettingChangeText(const TChangedValue& change);

// One change in an entry's history: a state and what it changed.
struct TEntryChange {
    std::string EntryFile;
    TEntryState State;      // the state the entry took
    std::string Before;     // the version holding the state before; empty for a new entry
    bool New = false;       // the entry held nothing before
    std::vector<TChangedValue> Settings;
};

// The changes of `entryFile` in `folder` that came in at or after `since`,
// newest first; a state that changed no setting is left out. Throws as
// reading the store does.
std::vector<TEntryChange> EntryChanges(const std::string& folder, const std::string& entryFile,
                                       std::chrono::sys_seconds since);
