// A count with its noun: "1 adapter", "3 adapters", "0 settings".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string Counted(std::size_t count, std::string_view noun)
{
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}
