// The text of a file operation that failed, ending in the system's reason, so
// that whoever reads it knows what to mend: "Cannot create file
// Office/Desk.Sipura: Permission denied".
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

inline std::string FileError(const std::string& failed, int error)
{
    return failed + ": " + std::generic_category().message(error);
}

// The reason given for something other than a regular file standing where
// one is read or written.
inline std::string NotRegularFileError(const std::string& failed, bool isFolder)
{
    return isFolder ? FileError(failed, EISDIR) : failed + ": not a regular file";
}
