// Reading an adapter from a worker thread and keeping what it gave: the
// page kept as the adapter's entry (its old content a version first), and
// the reads after a write, which wait by sleeping the thread. Shared by the
// command line and the window's runs over many adapters.
#pragma once

#include "compare/WriteCheck.h"
#include "config/Sipura.h"
#include "store/EntryHistory.h"

#include <exception>
#include <functional>
#include <string>

class TDeviceHttp;

// Keeps the configuration `config` read from an adapter, with its page (in
// `config.Data`, emptied here), as entry `name` of `folder`; what the entry
// held is kept as a version first. The state is recorded with `source`,
// given the MAC address the page shows where `source` has none.
void KeepAsEntry(TSipura& config, const std::string& folder, const std::string& name, TStateSource source);

// How a read after a write reaches the adapter at `address` and
// `pagePath`: each read within the time left (its failure kept in
// `lastFailure`), and a pause that sleeps, or ends the reads with that
// failure once `stopAsked` says so.
TReadBackWays SleepingReadBackWays(TDeviceHttp& http, std::string address, std::string pagePath,
                                   std::exception_ptr& lastFailure, std::function<bool()> stopAsked = {});
