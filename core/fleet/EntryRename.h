// Renaming an entry renames the adapter it belongs to: the entry file, its
// versions folder (with the kept pages) and its line in Adapters.list move
// together, under the folder's writer lock, so the next backup goes on
// with the same history under the new name. A small journal beside the
// entries is written before the first step and removed after the last: a
// program killed part-way leaves it, and the next start finishes the
// rename (each step is done only where it was not yet), so an adapter is
// never left half under one name and half under the other.
#pragma once

#include <string>

// The journal's file name in the folder.
inline constexpr const char* RenameJournalFile = ".dovrani-rename";

// Renames entry file `entryFile` of `folder` to `newEntryFile`, and the
// list's line of its entry, where the list has one; a listed adapter not
// backed up yet (no entry file, no versions) has its line alone renamed.
// Refuses, changing nothing, a new name that has an entry, versions or a
// list line already (the store's and the list's errors).
void RenameEntryAndAdapter(const std::string& folder, const std::string& entryFile, const std::string& newEntryFile);

// What a writer killed in `folder` left: a rename is finished, the
// temporary files of replaces and versions removed. Called before a
// program first writes in the folder; waits for no other writer.
void RecoverFolder(const std::string& folder);
