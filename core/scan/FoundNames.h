// The name an adapter found by a scan is listed under: its product and the
// last six hex digits of its MAC address ("SPA-941-DF60AE"), "-2", "-3"
// added while the name is taken.
#pragma once

#include "scan/AdapterScan.h"

#include <cstddef>
#include <functional>
#include <string>

// The longest name FoundAdapterName gives, numbered or not.
inline constexpr std::size_t MaxFoundNameBytes = 64;

// A name made only of letters, digits, ".", "_" and "-", at most
// MaxFoundNameBytes long, that begins with neither "." nor "-", so that it
// names an entry file of its own and stands in a list line as it is. A
// product that makes no such name (nothing left of it, too long, or
// beginning with ".", as the writers' temporary files ".replace-" and
// ".keep-" do) gives "adapter"; the MAC part is left out when the page names
// none. `taken` is asked of each name tried.
std::string FoundAdapterName(const TFoundAdapter& found, const std::function<bool(const std::string&)>& taken);
