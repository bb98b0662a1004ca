// The adapter lists dovrani-cli reads: a folder's Adapters.list and the
// device list of `backup --list`, with the list's errors turned into the
// command line's (a malformed list is a usage error, a list that can't be
// read a local one).
#pragma once

#include "fleet/AdapterList.h"

#include <string>
#include <vector>

// The list at `path`, read once whole (a pipe too).
TAdapterList ReadDeviceList(const std::string& path);

// The list of `folder`; a usage error naming the file when it has none.
TAdapterList ReadFolderList(const std::string& folder);

// The adapters of the folder's list, or those `names` names, in list
// order; a usage error for a name the list lacks.
std::vector<TAdapterLine> ChosenAdapters(const std::string& folder, const std::vector<std::string>& names);
