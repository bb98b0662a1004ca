// The number of settings a check after a write compares, counted from
// outside the check: one per line of the entry file, less the passwords the
// adapter's page shows masked (the inputs of type password).
#pragma once

#include <cstddef>
#include <string>

inline std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

inline std::size_t SettingsChecked(const std::string& entryBytes, const std::string& page)
{
    return Occurrences(entryBytes, "\r\n") - Occurrences(page, "type=\"password\"");
}

// The status after a write whose every checked setting took.
inline std::string AllSettingsTook(const std::string& entryBytes, const std::string& page)
{
    return "All " + std::to_string(SettingsChecked(entryBytes, page)) + " settings took";
}
