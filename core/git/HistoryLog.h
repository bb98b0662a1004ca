// The commits of a folder's history repository, newest first, with what
// their messages tell: of every adapter, or of one entry (the commits that
// changed its file, and its own lines).
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct THistoryLogItem {
    std::string Id;                    // the commit's id
    std::chrono::sys_seconds Read{};   // its time: when its states were read
    std::string Title;                 // the first line
    std::vector<std::string> Lines;    // the lines that tell each adapter (or the one asked)
};

// The commits of `folder`'s History.git read at or after `since`; with
// `entryFile`, those that changed that file. Throws as opening the
// repository does.
std::vector<THistoryLogItem> HistoryLog(const std::string& folder, const std::string& entryFile,
                                        std::chrono::sys_seconds since);
