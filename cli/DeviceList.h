// The device list of a backup: a text file of lines "NAME ADDRESS", or
// "NAME ADDRESS PAGE" for an adapter whose page is at another path. Blank
// lines and comments (from a "#" that starts a word to the end of the line)
// are skipped. The file is read once, whole, so a pipe, a process
// substitution or /dev/stdin serve as well as a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TDeviceLine {
    std::size_t Number = 0;  // line number in the file, from 1
    std::string Name;        // the entry name: the adapter is saved as NAME.Sipura
    std::string Address;     // as NormalAddress makes it
    std::string PagePath;    // the line's PAGE; empty when it has none
    std::size_t Order = 0;   // place among the list's adapters, from 0
};

// Reads the list at `path` once and checks every line before any adapter is
// asked. Throws a local error when it can't be read, and a usage error
// naming the file and the line number for a malformed line or for a name
// given twice (two adapters written into one entry would lose one of them).
std::vector<TDeviceLine> ReadDeviceList(const std::string& path);
