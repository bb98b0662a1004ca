// The four entry commands: create an entry from the adapter, refresh an
// entry from the adapter, write an entry to the adapter and delete an entry.
// Each keeps the entry list, the entry files, the status line and the cursor
// in step.
#pragma once

#include <chrono>
#include <string>

class TCommandHost;

// Why `name` can't name an entry (empty or only spaces); empty when it can.
std::string EntryNameProblem(const std::string& name);
// The file of the entry `name`. An entry name is a file name in the working
// directory, never a path: throws "Cannot create file <file>: <why>" for a
// name holding "/" or a NUL byte.
std::string RequireEntryFileName(const std::string& name);

// Asks for a name and makes that entry from the adapter; a name already
// listed refreshes that entry instead. When the read fails or is cancelled,
// the new entry's empty file and row go again.
void CreateEntry(TCommandHost& host);
// Replaces the entry of row `index` with the adapter's configuration, after
// asking unless the entry is new. Returns whether the entry was replaced.
bool FetchEntry(TCommandHost& host, int index, bool isNew);
// Writes the entry of row `index` to the adapter after the preview's
// question (an entry without settings is refused with the reason), then
// reads the adapter back for at most `checkLimit` to tell
// whether every setting took.
void SendEntry(TCommandHost& host, int index, std::chrono::milliseconds checkLimit);
// Deletes the entry of row `index` after asking; its content is kept as its
// last version.
void DeleteEntry(TCommandHost& host, int index);
