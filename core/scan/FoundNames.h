// The name an adapter found by a scan is listed under: its product and the
// last six hex digits of its MAC address ("SPA-941-DF60AE"), "-2", "-3"
// added while the name is taken.
#pragma once

#include "scan/AdapterScan.h"

#include <functional>
#include <string>

// A name made only of letters, digits, ".", "_" and "-", so that it names an
// entry file and stands in a list line as it is. "Adapter" stands for an
// unknown product; the MAC part is left out when the page names none.
std::string FoundAdapterName(const TFoundAdapter& found, const std::function<bool(const std::string&)>& taken);
