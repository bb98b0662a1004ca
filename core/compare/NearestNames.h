// The names nearest to one that was not found, for a "did you mean" after a
// mistyped setting name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The fewest one-byte insertions, deletions and substitutions that make `a`
// into `b`, ASCII letter case ignored.
std::size_t EditDistance(std::string_view a, std::string_view b);

struct TNearNames {
    std::size_t Distance = 0;        // of each of Names from the name looked for
    std::vector<std::string> Names;  // sorted, each once; empty when none is near
};

// The names of `offered` nearest to `name`, when they are near enough to be
// a slip of the keyboard (at most 2 edits, or a third of the name's length).
TNearNames NearestNames(std::string_view name, const std::vector<std::string_view>& offered);

// The nearest of several sets of near names (each found among other names):
// those at the least distance, sorted, each once, at most `most`.
TNearNames NearestOf(const std::vector<const TNearNames*>& sets, std::size_t most = 3);

// "Proxy_1_", "Proxy_1_ or Proxy_2_", "A, B or C".
std::string OneOf(const std::vector<std::string>& names);
