// A folder brought back from its history repository: the repository cloned
// (bare) as the new folder's History.git, its remote the source, then every
// commit's changes taken in order into the folder's entries, so each
// earlier state becomes a version with the read time, cause and source its
// commit's trailer names (the commit's time where none does), an entry
// removed by a commit a deleted entry, and the newest commit's entries and
// Adapters.list the folder's. The kept pages are not in the repository:
// the restored states have none.
#pragma once

#include <cstddef>
#include <string>

struct THistoryRestore {
    std::size_t Commits = 0;
    std::size_t Entries = 0;  // entry files of the newest commit
    std::size_t States = 0;   // states taken into the entries, the newest included
};

// Rebuilds `folder` (made when missing) from `source` (a path or any URL git
// takes). Refuses a folder that holds entries, versions or a History.git.
// Throws "Cannot bring back the folder from SOURCE: " and the reason.
THistoryRestore RestoreHistory(const std::string& source, const std::string& folder);
