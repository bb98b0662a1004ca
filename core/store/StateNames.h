// The names people give an entry's states after "NAME@": "latest" (the
// state before the one the entry holds now), "-N" (N states back), a local
// date "2026-12-16" or moment "2026-12-16T02:30" (the state the entry held
// then: at the end of that day, or of that minute), or a version's own name
// ("20261216T020007Z-0001", with or without ".Sipura").
#pragma once

#include "store/EntryVersions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The index into `states` (as TEntryVersions::States gives them, newest
// first) of the state `asked` names. Throws std::runtime_error "no such
// version: ENTRY@NAME" followed by the states that exist (up to ten, with
// their read times) when none is.
std::size_t FindState(const std::vector<TEntryState>& states, std::string_view asked, const std::string& entry);

// The moment a local date or date and minute stands for (the last second
// of that day or minute), for names and --since alike; none for other text.
// `endOf` false gives its first second instead.
std::optional<std::chrono::sys_seconds> LocalMoment(std::string_view text, bool endOf = true);
