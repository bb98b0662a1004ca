// The device list of a backup: a text file of lines "NAME ADDRESS", or
// "NAME ADDRESS PAGE" for an adapter whose page is at another path. Blank
// lines and comments (from a "#" that starts a word to the end of the line)
// are skipped. Read one line at a time, so a list of any length takes the
// same memory.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <unordered_map>

struct TDeviceLine {
    std::size_t Number = 0;  // line number in the file, from 1
    std::string Name;        // the entry name: the adapter is saved as NAME.Sipura
    std::string Address;     // as NormalAddress makes it
    std::string PagePath;    // the line's PAGE; empty when it has none
    std::size_t Order = 0;   // place among the list's adapters, from 0 (set by the command reading it)
};

class TDeviceListReader {
public:
    // Opens the list; throws a local error when it can't be read.
    explicit TDeviceListReader(const std::string& path);

    // The next adapter of the list; false at the end. Throws a usage error
    // naming the file and the line number for a malformed line.
    bool Next(TDeviceLine& device);

private:
    [[noreturn]] void Malformed(const std::string& why) const;

    std::string Path;
    std::ifstream In;
    std::size_t LineNumber = 0;
};

// The entry names of a list seen so far, to refuse a list that names one
// entry twice. Keeps a hash and a line number per name, so its memory grows
// by a few bytes a line whatever the names' length; a name whose hash was
// seen is compared with the earlier line's name read again.
class TNamesSeen {
public:
    explicit TNamesSeen(const std::string& path) : Path(path) {}

    // Notes `device`'s name, and the first name seen twice.
    void Add(const TDeviceLine& device);

    // Throws a usage error naming both lines of the first name seen twice.
    void Check() const;

private:
    std::string Path;
    std::string Twice;  // the error for the first name seen twice
    std::unordered_multimap<std::size_t, std::size_t> Lines;  // hash of a name, its line
};
