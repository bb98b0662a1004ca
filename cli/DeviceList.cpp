/*
 * Reads a device list one line at a time through TDeviceListReader, which checks each line's
 * words, name, address and page. For the first bad line it throws a usage error naming the file
 * and line. TNamesSeen finds a name given twice while keeping no names: it stores each name's hash
 * with its line number. On a hash match it re-reads the file from its start to that line to
 * compare the actual names.
 */
#include "DeviceList.h"

#include "CliError.h"
#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "files/FileError.h"
#include "Terminal.h"

#include <cerrno>
#include <functional>
#include <vector>

namespace {

// Longer lines are not a list's.
constexpr std::size_t MaxLine = 4096;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

TDeviceListReader::TDeviceListReader(const std::string& path)
    : Path(path), In(path, std::ios::binary)
{
    if (!In)
        throw TCliError(ExitLocal, FileError("Cannot open file " + path, errno));
}

void TDeviceListReader::Malformed(const std::string& why) const
{
    throw UsageError(Path + ":" + std::to_string(LineNumber) + ": " + why);
}

bool TDeviceListReader::Next(TDeviceLine& device)
{
    for (;;) {
        std::string line;
        bool ended = false;
        // Reads bytes up to a newline. A line that holds MaxLine bytes and has more is malformed,
        // and its number is counted first so the message names it.
        for (int c; (c = In.get()) != std::char_traits<char>::eof();) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (line.size() == MaxLine) {
                ++LineNumber;
                Malformed("line longer than " + std::to_string(MaxLine) + " bytes");
            }
            line += static_cast<char>(c);
        }
        // End of input with nothing read ends the list; a last line without a newline still
        // counts.
        if (!ended && line.empty()) {
            if (In.bad())
                throw TCliError(ExitLocal, FileError("Cannot read file " + Path, errno));
            return false;
        }
        ++LineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::vector<std::string> words;
        for (std::size_t i = 0; i < line.size();) {
            if (IsBlank(line[i])) {
                ++i;
                continue;
            }
            // "#" starts a comment only at the start of a word: "a#b" is one word.
            if (line[i] == '#')
                break;
            std::size_t end = i;
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
        // Blank and comment-only lines are skipped but keep their line numbers.
        if (words.empty())
            continue;
        if (words.size() != 2 && words.size() != 3)
            Malformed("expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found " + std::to_string(words.size())
                      + " word" + (words.size() == 1 ? "" : "s") + ": " + Printable(line));
        if (words[0].find('/') != std::string::npos || words[0].find('\0') != std::string::npos)
            Malformed("the name is a file name and can't hold \"/\": " + Printable(words[0]));
        std::string address;
        try {
            address = NormalAddress(words[1]);
            CheckAddress(address);
            // Building the default page's URL rejects here an address that could not make one,
            // before any exchange.
            ParseDeviceUrl(PageUrl(address, DefaultPagePath));
        } catch (const DeviceError& e) {
            Malformed("unusable address " + Printable(words[1]) + ": " + e.what());
        }
        std::string pagePath = words.size() == 3 ? words[2] : std::string();
        if (!pagePath.empty()) {
            try {
                CheckPagePath(pagePath);
            } catch (const DeviceError& e) {
                Malformed("unusable page " + Printable(pagePath) + ": " + e.what());
            }
        }
        device.Number = LineNumber;
        device.Name = std::move(words[0]);
        device.Address = std::move(address);
        device.PagePath = std::move(pagePath);
        return true;
    }
}

void TNamesSeen::Add(const TDeviceLine& device)
{
    // After the first duplicate no more names are checked; Check reports that one.
    if (!Twice.empty())
        return;
    const std::size_t hash = std::hash<std::string>{}(device.Name);
    const auto [first, last] = Lines.equal_range(hash);
    for (auto seen = first; seen != last; ++seen) {
        TDeviceListReader reader(Path);
        TDeviceLine earlier;
        // Stops at the recorded line, or earlier at end of input.
        while (reader.Next(earlier) && earlier.Number < seen->second) {
        }
        if (earlier.Number == seen->second && earlier.Name == device.Name) {
            Twice = Path + ":" + std::to_string(device.Number) + ": the entry " + Printable(device.Name)
                    + " is named on line " + std::to_string(earlier.Number) + " too: one entry holds one adapter";
            return;
        }
    }
    Lines.emplace(hash, device.Number);
}

void TNamesSeen::Check() const
{
    if (!Twice.empty())
        throw UsageError(Twice);
}
