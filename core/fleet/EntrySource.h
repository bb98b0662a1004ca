// Whether an entry holds another adapter's configuration: before an entry
// is written to an adapter, what the folder knows of where the entry was
// read (the MAC address on its kept page, the address the folder's list
// names for it) is held against the adapter about to take it, so that one
// customer's settings never reach another's adapter without a word.
#pragma once

#include <string>

// Why writing entry `name` of `folder` (or its version `versionName`, when
// not empty) to the adapter at `address`, whose page shows MAC address
// `adapterMac` (empty when it shows none), would write another adapter's
// configuration; empty when nothing the folder knows says so. A kept page
// or a list that can't be read tells nothing.
std::string AnotherAdapterReason(const std::string& folder, const std::string& name, const std::string& versionName,
                                 const std::string& address, const std::string& adapterMac);
