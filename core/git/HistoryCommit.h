// One commit of a folder's entries to its history repository, made by every
// command that kept states once its entries are safely kept (the command
// line and the window alike). The tree is always the folder as it is now,
// so a commit that failed is made up for by the next one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The first line of the commit: what the command did, and, for a run over
// a list, of how many adapters ("Backup: 3 of 200 adapters changed").
struct THistoryTitle {
    std::string What;
    std::optional<std::size_t> OfAdapters;
};

struct THistoryCommit {
    bool Made = false;        // false: the folder is as the newest commit holds it
    std::string Id;           // the commit's id
    std::string Title;        // its first line
    std::size_t Changed = 0;  // entry files changed, added or removed
};

// Commits `folder`'s entries and Adapters.list to its History.git, under
// the folder's writer lock, when they differ from the newest commit (or
// always, with `evenUnchanged`). The commit's time is the newest read time
// of the states it brings in. Throws "Cannot commit the history: " and the
// reason; the entries are never touched.
THistoryCommit CommitFolder(const std::string& folder, const THistoryTitle& title, bool evenUnchanged = false);

// The first line for `title` with `changed` entries changed.
std::string TitleLine(const THistoryTitle& title, std::size_t changed);
