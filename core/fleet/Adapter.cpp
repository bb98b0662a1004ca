/*
 * Keeps only the hex digits of a MAC text, in capitals, and returns them when there are exactly
 * twelve; otherwise it returns empty.
 */
#include "fleet/Adapter.h"

#include <cctype>

std::string MacKey(std::string_view mac)
{
    std::string key;
    for (const char c : mac)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key.size() == 12 ? key : std::string();
}
