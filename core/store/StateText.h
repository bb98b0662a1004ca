// How a state of an entry is named for a person: when its content was read,
// in local time, and why and from where it was kept ("Mon 16 Dec 02:00 —
// backup from 127.0.0.5"). Shared by the window's lists and the command
// line.
#pragma once

#include "store/EntryVersions.h"

#include <chrono>
#include <string>

// "Mon 16 Dec 02:00" in local time; with the year ("Tue 16 Dec 2025 02:00")
// when it is not this year's.
std::string LocalStateTime(std::chrono::sys_seconds time);

// Why and from where: "backup from 127.0.0.5", "import", "restore from
// 127.0.0.5"; "file time" where no record tells of the state.
std::string StateSourceText(const TEntryState& state);

// The two together, parted by " — ".
std::string StateText(const TEntryState& state);
