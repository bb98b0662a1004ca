// Where the real adapter page lies when it is at hand; tests that need it
// skip, saying so, when it is not.
#pragma once

#include <string>

inline std::string RealPagePath()
{
    return std::string(DOVRANI_FIXTURES_DIR) + "/adapter-advanced.html";
}
