// The adapter lists dovrani-cli reads: a folder's Adapters.list and the
// device list of `backup --list`, with the list's errors turned into the
// command line's (a list that can't be read is a local error). Bad lines
// are set aside in the list: a command that reads every adapter names them
// (NameBadLines) and goes on with the rest; one that changes adapters
// refuses the list (RequireWellFormed, a usage error).
#pragma once

#include "fleet/AdapterList.h"

#include <string>
#include <vector>

// The list at `path`, read once whole (a pipe too).
TAdapterList ReadDeviceList(const std::string& path);

// The list of `folder`; a usage error naming the file when it has none.
TAdapterList ReadFolderList(const std::string& folder);

// Names each bad line of `list` on standard error ("dovrani-cli:
// LIST:N: REASON"); returns how many there are.
std::size_t NameBadLines(const TAdapterList& list);

// A usage error naming the first bad line, when `list` has one.
void RequireWellFormed(const TAdapterList& list);
// The adapters of the folder's list, or those `names` names, in list
// order; a usage error for a name the list lacks.
std::vector<TAdapterLine> ChosenAdapters(const std::string& folder, const std::vector<std::string>& names);
