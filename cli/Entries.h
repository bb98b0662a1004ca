// Entries as dovrani-cli uses them: an entry called N is the file
// N + ".Sipura" in a folder (the working directory unless told otherwise),
// as in the window.
#pragma once

#include "config/Sipura.h"

#include <cstddef>
#include <string>

class TDeviceHttp;

// Throws a usage error unless `name` can name an entry file: not empty, no
// "/" and no NUL byte.
void CheckEntryName(const std::string& name);

// The path of entry `name` in `folder` ("." being the working directory).
std::string EntryPath(const std::string& folder, const std::string& name);

// Fetches the adapter's page and reads its fields into `config`. Throws
// DeviceError when the exchange fails and for an empty page; the scanner's
// errors pass on.
void FetchConfiguration(TDeviceHttp& http, const std::string& address, TSipura& config);

// Fetches the adapter's configuration into entry `name` of `folder`,
// replacing the entry file only once the page is read, and keeping what it
// held as a version first. Returns the number of settings saved.
std::size_t FetchIntoEntry(TDeviceHttp& http, const std::string& address, const std::string& folder,
                           const std::string& name);
